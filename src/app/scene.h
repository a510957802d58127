// The composition of the pieces: the material, the chain of slot translations
// and each piece's scatter transform scaled by explosion. Called by the frame.
#pragma once

// The pieces of the logo, by index: swoosh, O, p, e, n, G, L. Sizes the scatter
// tables and bounds every loop over the pieces.
constexpr int pieceCount = 7;

void drawScene();
// Draws piece 0 to pieceCount - 1 at the current slot.
void drawPiece(int piece);
