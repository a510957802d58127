// The offscreen framebuffer the scene is drawn into: a 4-sample RGBA8 colour
// buffer with a depth buffer, like the window's visual (fewer samples where
// the stack grants fewer), resolved into a single-sample buffer and read back
// as top-down rows. Used by main.
#pragma once

#include <string>
#include <vector>

// The samples of the window's multisampled visual.
const int windowSamples = 4;

// Creates and binds the multisampled framebuffer of width by height. Needs a
// current context. Returns false with a one-line reason; sizeRefused tells a
// size the stack cannot hold (the reason then names the largest of that shape
// it can) from other failures.
bool openOffscreenTarget(int width, int height, bool &sizeRefused, std::string &error);

// The samples per pixel the target has: the window's 4, or the most the stack
// grants (GL_MAX_SAMPLES), 0 when that is a single one.
int offscreenSamples();

// How the target samples edges as the window does: the extension used, or
// nullptr when it cannot and edges may lie a sample apart from the window's.
const char *offscreenOrientation();

// Resolves the samples and reads the picture: width * height * channels bytes
// (3: RGB, 4: RGBA), rows from the top, as an image file stores them.
bool readOffscreenPicture(std::vector<unsigned char> &pixels, int channels, std::string &error);
