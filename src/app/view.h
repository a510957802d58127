// The projection, the camera, the placement of the scene in front of it and the
// spin of the whole scene by the assembly state.
#pragma once

// Rebuilds both matrices from scratch; called by every frame and by reshape.
void setView();
