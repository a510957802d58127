// The window path of --check: a real window on $DISPLAY, opened through
// freeglut with the program's own display mode, position, size and title, so
// the desktop GL stack the demo uses draws the picture. Used by the check.
#pragma once

#include <string>
#include <vector>

// Whether a window can be opened: DISPLAY is set and its server answers.
// False with why ("no display: DISPLAY is not set", "cannot open display ':9'").
[[nodiscard]] bool windowDisplayOpens(std::string &why);

// Opens the program's own window, makes its context current and waits until
// the window system has shown it (bounded) at width by height, the size the
// check needs. Returns false with a one-line reason.
[[nodiscard]] bool openCheckWindow(int width, int height, std::string &error);

// The frame just drawn, read from the window's back buffer before any swap:
// width * height * 3 bytes, rows from the top.
[[nodiscard]] bool readWindowPicture(int width, int height, std::vector<unsigned char> &rgb,
                                     std::string &error);

// Swaps the buffers for real, so the window shows what was checked, and
// waits for the GL work to end.
void presentWindowPicture();
