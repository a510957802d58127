// The program's own random generator and the scatter tables it fills: per
// piece an offset, a rotation axis and an angle in degrees.
#pragma once

#include <cstdint>

#include "app/scene.h"

// Per thread, as the assembly state is (app/animation.h).
extern thread_local std::uint32_t randomState;
extern thread_local float pieceOffset[pieceCount][3];
extern thread_local float pieceAxis[pieceCount][3];
extern thread_local float pieceAngle[pieceCount];

// An int from 0 to 32767; advances randomState.
int nextRandom();
// An int from 0 to n - 1, for n of at least 1.
int randomBelow(int n);
// Draws a new scatter for every piece: 14 outputs of the generator each.
void scatterPieces();
