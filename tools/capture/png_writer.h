// Writes one RGB or RGBA picture as a PNG file through libpng, atomically, or
// to standard output. Used by main for single pictures and for each picture of
// a numbered sequence.
#pragma once

#include <string>
#include <vector>

// pixels: width * height * channels bytes (3: RGB, 4: RGBA with straight,
// not premultiplied, colour), rows from the top.
bool writePng(const std::string &path, int width, int height, int channels,
              const std::vector<unsigned char> &pixels, std::string &error);

// The PNG file's bytes for the picture, for writers that place files
// themselves; false with libpng's reason.
bool encodePng(int width, int height, int channels, const std::vector<unsigned char> &pixels,
               std::vector<unsigned char> &encoded, std::string &reason);

// The same picture written to standard output, for pipes.
bool writePngToStandardOutput(int width, int height, int channels,
                              const std::vector<unsigned char> &pixels, std::string &error);
