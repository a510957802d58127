// Writes a looping animated GIF through giflib, frame by frame, atomically:
// the file appears under its name only once the last frame is in. Used by main
// for --animate.
#pragma once

#include <string>
#include <vector>

#include "atomic_file.h"

struct GifAnimation {
    AtomicFile file;
    void *gif = nullptr;  // giflib's GifFileType, kept out of this header
    int width = 0;
    int height = 0;
    bool transparent = false;  // frames are RGBA; see addGifFrame
    int writeFailure = 0;      // errno of the first failed write
};

// transparent: the frames come as RGBA and their clear pixels become the
// palette's transparent colour.
bool openGifAnimation(const std::string &path, int width, int height, bool transparent,
                      GifAnimation &animation, std::string &error);

// pixels: width * height * 3 bytes (RGB) or, for a transparent animation, 4
// bytes (RGBA, straight colour), rows from the top; delay in hundredths of a
// second.
bool addGifFrame(GifAnimation &animation, const std::vector<unsigned char> &pixels, int delay,
                 std::string &error);

bool finishGifAnimation(GifAnimation &animation, std::string &error);

// Abandons a half-written animation and removes its temporary file.
void discardGifAnimation(GifAnimation &animation);
