// Where the reference pictures of --check are (installed beside the
// program's other data, or in the build tree next to a logo-capture that was
// not installed) and what they hold: per frame the range of each pixel, and
// which piece it shows. Used by the check.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The reference for a picture with `samples` per pixel: the one of the
// largest class (1, 2, 4, 8 or 16 samples) not above it. Returns false with
// a one-line reason when neither place holds it.
[[nodiscard]] bool findReference(int samples, std::string &path, std::string &error);

// Any other picture installed beside them, by name ("reference-pieces.png").
[[nodiscard]] bool findReferenceFile(const std::string &name, std::string &path,
                                     std::string &error);

// One frame's range: the lowest and highest value of each pixel's channels,
// width * height * 3 bytes each, rows from the top.
struct FrameRange {
    std::vector<unsigned char> low;
    std::vector<unsigned char> high;
};

// The ranges of `frames` frames of width by height from the reference of
// the samples' class, whose rows hold per frame the low picture left of
// the high one. False with a one-line reason when it is missing or does not
// fit.
[[nodiscard]] bool readFrameRanges(int samples, int width, int height, std::size_t frames,
                                   std::vector<FrameRange> &ranges, std::string &error);

// Which piece each pixel of each frame shows, 1 to 7 in drawing order, 0
// none (the piece map's grey over 32); empty where the map is not installed
// or does not fit, and the check then names no piece.
std::vector<std::vector<unsigned char>> readPieceMap(int width, int height, std::size_t frames);
