// Judges pictures made outside any GL stack (the sample patterns' emulations)
// by the check's own rule, for the driver tests and the calibration:
//
//   judge_frames FRAMES.png REFERENCE.png
//
// FRAMES.png holds the check's frames one below the other, REFERENCE.png is
// a reference of the check (per frame, its low picture left of its high one).
// Prints one line a frame, "FRAME: matches|differs, N pixels off, largest
// difference L", and exits 0 when every frame matches, 1 when one differs,
// 2 when the pictures cannot be read or do not fit. Test-only.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encode/picture_compare.h"
#include "encode/png_decoder.h"

namespace {

bool load(const char *path, std::vector<unsigned char> &rgb, int &width, int &height) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> png((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
    std::string reason;
    if (png.empty() || !decodePng(png, 3, width, height, rgb, reason)) {
        std::fprintf(stderr, "judge_frames: cannot read %s: %s\n", path,
                     png.empty() ? "no such file or an empty one" : reason.c_str());
        return false;
    }
    return true;
}

// Rows top to top + height of columns left to left + width, of a picture
// `stride` pixels wide.
std::vector<unsigned char> cut(const std::vector<unsigned char> &rgb, int stride, int left, int top,
                               int width, int height) {
    std::vector<unsigned char> part;
    for (int y = top; y < top + height; ++y) {
        auto start = rgb.begin() + (static_cast<std::ptrdiff_t>(y) * stride + left) * 3;
        part.insert(part.end(), start, start + static_cast<std::ptrdiff_t>(width) * 3);
    }
    return part;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: judge_frames FRAMES.png REFERENCE.png\n");
        return 2;
    }
    std::vector<unsigned char> frames;
    std::vector<unsigned char> reference;
    int width = 0;
    int height = 0;
    int referenceWidth = 0;
    int referenceHeight = 0;
    if (!load(argv[1], frames, width, height) ||
        !load(argv[2], reference, referenceWidth, referenceHeight)) {
        return 2;
    }
    const int frameHeight = 225;
    if (referenceWidth != 2 * width || referenceHeight != height || height % frameHeight != 0) {
        std::fprintf(stderr, "judge_frames: %dx%d frames do not fit a %dx%d reference\n", width,
                     height, referenceWidth, referenceHeight);
        return 2;
    }
    bool all = true;
    for (int top = 0; top < height; top += frameHeight) {
        PictureDifference difference =
            comparePictures(cut(frames, width, 0, top, width, frameHeight),
                            cut(reference, referenceWidth, 0, top, width, frameHeight),
                            cut(reference, referenceWidth, width, top, width, frameHeight), width,
                            frameHeight, nullptr);
        all = all && difference.matches;
        std::printf("frame %d: %s, %ld pixels off, largest difference %d\n", top / frameHeight,
                    difference.matches ? "matches" : "differs",
                    difference.offInside + difference.offOnEdges, difference.largest);
    }
    return all ? 0 : 1;
}
