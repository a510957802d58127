// Encodes the flight as an animated WebP container in memory: its
// start (RIFF, VP8X, ANIM), then one ANMF chunk a frame, each encoded by
// libwebp on its own so that frames encode side by side, lossless or lossy at
// a chosen quality, reduced to the rectangle that changed (lossless: with the
// unchanged pixels clear and blended over the frame before). The RIFF length is set once
// the whole length is known. Used by the flight's WebP sink.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "encode/image_view.h"

// The container's start for a canvas of width by height, played `plays`
// times (0: for ever, at most 65535); its RIFF length is left 0 until
// webpLengthField gives it.
std::vector<unsigned char> webpFlightStart(int width, int height, int plays);

// How every frame of an animation is coded.
struct WebpCoding {
    int quality = -1;  // 0 to 100 for lossy frames, below 0 for lossless ones
    int effort = 0;    // 0 (fastest) to 9 (smallest)
};

// One frame's ANMF chunk (an RGBA view) shown for milliseconds. previous is
// the frame before, or null for one shown whole, replacing the canvas; a
// lossless frame leaves the pixels that previous shows already clear and is
// blended over it, a lossy one is coded whole and opaque over its rectangle.
[[nodiscard]] bool encodeWebpFrame(const ImageView &frame, const ImageView *previous,
                                   int milliseconds, const WebpCoding &coding,
                                   std::vector<unsigned char> &bytes, std::string &error);

// Whether frame `number` is coded whole rather than as its change from the
// frame before. Lossy frames never leave a pixel to an earlier frame's coding:
// the changed rectangle is coded whole and opaque, every tenth frame and the
// held last one are coded whole, so no error outlives ten frames and the
// assembled logo is as clean as one picture coded alone. Frames with alpha
// are shown whole, replacing the canvas.
inline bool webpFrameIsWhole(long number, bool last, bool lossy, bool alpha) {
    return alpha || (lossy && (number % 10 == 0 || last));
}

// Where the RIFF length lies in the container, and its 4 bytes for a
// container of length bytes; false when that is more than RIFF can hold.
const long webpLengthOffset = 4;
[[nodiscard]] bool webpLengthField(unsigned long long length, unsigned char (&field)[4]);
