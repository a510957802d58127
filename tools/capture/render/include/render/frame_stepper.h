// Drives the program's own start-up, animation step, space key and frame
// drawing in the order its window does, with no main loop. Used by the runs,
// the drawing and the stack check.
#pragma once

#include <string>

// Start-up as the window's: the first scatter, the one-time GL state with the
// meshes, and the viewport the first reshape gives a width by height window.
void startScene(int width, int height);

// Whether the context raised no error since clearGlErrors, which comes
// before startScene: false with the program's own one-line refusal of a
// context without fixed-function GL.
[[nodiscard]] bool sceneSetUpAccepted(std::string &error);

// K presses of space, each a new scatter and a flight from its start.
void pressSpace(long presses);

// N idle steps; stops early once the logo is assembled, since from then on an
// idle step changes nothing.
void stepFlight(long steps);

// One frame as the display callback draws it, finished before returning.
void drawFrame();

// The same frame handed to GL without waiting for it: reading it back waits,
// and the commands of the next frame can be queued in the meantime.
void queueFrame();

// The frame `steps` idle steps ahead, drawn and finished without moving the
// flight: afterwards the animation state is as it was.
void drawAhead(long steps);
