// The window path of --check: a real window on $DISPLAY, opened through
// freeglut with the program's own display mode, position, size and title, so
// the desktop GL stack the demo uses draws the picture. Used by the check.
#pragma once

#include <string>
#include <vector>

// Whether a window can be opened: DISPLAY is set, its server answers within
// 5 s and offers GLX with a visual the program's window can have. False with
// why ("no display: DISPLAY is not set", "display ':9' did not answer in 5 s").
[[nodiscard]] bool windowDisplayOpens(std::string &why);

// Opens the program's own window, makes its context current and waits until
// the window system has shown it (bounded) at width by height, the size the
// check needs. Returns false with a one-line reason.
[[nodiscard]] bool openCheckWindow(int width, int height, std::string &error);

// Whether the current window's colour buffer holds 8 bits or more in each of
// red, green and blue, as the references do. False with why ("the window has
// 5, 6 and 5 bits a channel; the references are for 8"): a 16-bit display
// rounds a correct picture further than the check allows.
[[nodiscard]] bool windowChannelsFull(std::string &why);

// Swaps the buffers for real, so the window shows the frame just drawn, and
// waits for the GL work to end.
void presentWindowPicture();

// The window's picture as shown after presentWindowPicture, read from the X
// server once it has settled: width * height * 3 bytes, rows from the top.
[[nodiscard]] bool readWindowPicture(int width, int height, std::vector<unsigned char> &rgb,
                                     std::string &error);

// Where freeglut would end the process (no visual, no context for the
// window), giveUp is called with why instead; it must not return.
void onWindowFailure(void (*giveUp)(const std::string &why));
