// The program's own random generator and the scatter tables it fills: per
// piece an offset, a rotation axis and an angle in degrees.
#pragma once

#include <cstdint>

extern std::uint32_t randomState;
extern float pieceOffset[7][3];
extern float pieceAxis[7][3];
extern float pieceAngle[7];

// An int from 0 to 32767; advances randomState.
int nextRandom();
// An int from 0 to n - 1, for n of at least 1.
int randomBelow(int n);
// Draws a new scatter for all seven pieces: 98 outputs of the generator.
void scatterPieces();
