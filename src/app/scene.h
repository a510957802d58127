// The composition of the seven pieces: the material, the chain of slot
// translations and each piece's scatter transform scaled by explosion.
#pragma once

extern float materialDiffuse[4];
extern float materialAmbient[4];
extern float materialSpecular[4];

void setMaterial();
void drawScene();
// Draws piece 0 to 6 (swoosh, O, p, e, n, G, L) at the current slot.
void drawPiece(int piece);
