// The program's own random generator and the scatter tables it fills: per
// piece an offset, a rotation axis and an angle in degrees.
#pragma once

#include <cstdint>

#include "app/scene.h"

extern std::uint32_t randomState;
extern float pieceOffset[pieceCount][3];
extern float pieceAxis[pieceCount][3];
extern float pieceAngle[pieceCount];

// An int from 0 to 32767; advances randomState.
int nextRandom();
// An int from 0 to n - 1, for n of at least 1.
int randomBelow(int n);
// Draws a new scatter for every piece: 14 outputs of the generator each.
void scatterPieces();
