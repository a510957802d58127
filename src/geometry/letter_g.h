// Letter G: the O's loop swept wider, tapered at its lower end and drawn open,
// with a mitred bar and an end cap.
#pragma once

#include "geometry/tube_mesh.h"

extern TubeMesh<24> gMesh;

void buildLetterG();
void drawLetterG();
