// Windows only: a GUI program's standard error is read by nobody, so every
// failure that ends the program is also shown in a message box titled "Logo
// OpenGL", which the user closes before the process ends with status 1.
#pragma once

// Says line (one sentence, no line end) on standard error and in the box,
// waits for the box to be closed, and ends the process with status 1.
[[noreturn]] void failInBox(const char *line);

// Hands to failInBox freeglut's fatal errors (a window or context it could
// not create, a bad argument to glutInit), which would go to the unseen
// standard error, and the failure to load opengl32.dll or glu32.dll, which the
// build loads at the first call into them. Called first in main.
void showFailuresInBoxes();

// Fails in the box when no OpenGL context is current after the window was
// made: freeglut carries on without one when no driver offers a pixel format.
void requireWindowContext();
