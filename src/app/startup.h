// The one-time rendering state: shading, depth test, light 0, normalisation,
// culling, and the build of every mesh before the first frame.
#pragma once

void initGraphics();
// Builds the four tube meshes, and with the bowl the cross-section tables.
void buildGeometry();
