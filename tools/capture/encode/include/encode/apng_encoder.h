// Encodes the flight as an animated PNG in memory: the signature, the
// header and the animation's control chunk (frame count and plays),
// then each frame's control chunk and its pixels, deflated by zlib. The first
// frame is the picture's own image data, whole, so a viewer without
// animation shows it; every later frame codes only the rectangle that
// changed, which replaces the canvas there, alpha and all (blend "source",
// dispose "none"). Chunk sequence numbers follow from the frame's number, so
// frames encode side by side. The stream is its start, the frames in order
// and apngEnd. Used by the flight's APNG sink.
#pragma once

#include <string>
#include <vector>

#include "encode/image_view.h"

// What every frame of one animation shares.
struct ApngCoding {
    bool alpha = false;  // RGBA frames (colour straight, not premultiplied), else RGB
    int effort = 5;      // 0 (fastest) to 9 (smallest files)
};

// One frame's place and time in the animation.
struct ApngFrameTiming {
    long number = 0;       // from 0
    int milliseconds = 0;  // how long it is shown
};

// The stream's start for frameCount frames of width by height, played
// `plays` times (0: for ever).
std::vector<unsigned char> apngStart(int width, int height, long frameCount, int plays,
                                     const ApngCoding &coding);

// One frame (an RGBA view); previous is the frame before, or null for the
// first, which is coded whole. False with zlib's reason.
[[nodiscard]] bool encodeApngFrame(const ImageView &frame, const ImageView *previous,
                                   const ApngFrameTiming &timing, const ApngCoding &coding,
                                   std::vector<unsigned char> &bytes, std::string &error);

// The stream's end.
std::vector<unsigned char> apngEnd();
