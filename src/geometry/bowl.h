// The bowl shared by the p, the e and the n, and the three letters drawn from it.
#pragma once

#include "geometry/tube_mesh.h"

extern TubeMesh<16> bowlMesh;

// The cross-section tables: cosine and unclamped sine of each sample angle, the
// very values the bowl's sweep uses. Written by buildBowl, read by the straight
// strokes of the G and the L.
extern float ringCos[samplesPerRing];
extern float ringSin[samplesPerRing];

// Builds bowlMesh and fills ringCos and ringSin.
void buildBowl();
void drawLetterP();
void drawLetterE();
void drawLetterN();
