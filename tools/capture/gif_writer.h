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
};

bool openGifAnimation(const std::string &path, int width, int height, GifAnimation &animation,
                      std::string &error);

// rgb: width * height * 3 bytes, rows from the top; delay in hundredths of a second.
bool addGifFrame(GifAnimation &animation, const std::vector<unsigned char> &rgb, int delay,
                 std::string &error);

bool finishGifAnimation(GifAnimation &animation, std::string &error);

// Abandons a half-written animation and removes its temporary file.
void discardGifAnimation(GifAnimation &animation);
