// The bowl shared by the p, the e and the n, and the three letters drawn from it.
#pragma once

#include "geometry/tube_mesh.h"

extern TubeMesh<16> bowlMesh;

// Builds bowlMesh and fills ringCos and ringSin.
void buildBowl();
void drawLetterP();
void drawLetterE();
void drawLetterN();
