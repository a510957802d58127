// Letter O: a closed tube around a circle of radius 3.8 whose upper half is
// raised by 0.8. The G is swept along the same loop.
#pragma once

#include "geometry/tube_mesh.h"

extern TubeMesh<24> oMesh;

// The 24 points of the raised loop, shared by the O and the G.
void loopCentreline(float x[24], float y[24]);

void buildLetterO();
void drawLetterO();
