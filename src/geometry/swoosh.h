// The swoosh: an open tube along 270 degrees of an ellipse, thin at both tips
// and widest at its leftmost point.
#pragma once

#include "geometry/tube_mesh.h"

extern TubeMesh<49> swooshMesh;

void buildSwoosh();
void drawSwoosh();
