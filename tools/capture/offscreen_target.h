// The offscreen framebuffer the scene is drawn into: a 4-sample RGBA8 colour
// buffer with a depth buffer, like the window's visual, resolved into a
// single-sample buffer and read back as top-down RGB rows. Used by main.
#pragma once

#include <string>
#include <vector>

// Creates and binds the multisampled framebuffer of width by height. Needs a
// current context. Returns false with a one-line reason; sizeRefused tells a
// size beyond the context's limits from other failures.
bool openOffscreenTarget(int width, int height, bool &sizeRefused, std::string &error);

// Resolves the samples and reads the picture: width * height * channels bytes
// (3: RGB, 4: RGBA), rows from the top, as an image file stores them.
bool readOffscreenPicture(std::vector<unsigned char> &pixels, int channels, std::string &error);
