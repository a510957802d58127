// Encodes the flight as an animated GIF in memory: one palette for the
// whole flight, fitted by libimagequant to sample frames of it, and every
// frame after the first reduced to the rectangle that changed, unchanged
// pixels left transparent where that codes shorter. The stream is its start,
// the frames in order and gifTrailer. Used by the flight's GIF sink and the
// palette's samples.
#pragma once

#include <string>
#include <vector>

#include "encode/image_view.h"

// The flight's colours and, as the last entry of the table, "unchanged". The
// table has 2^bits entries, the fewest that hold both.
struct GifPalette {
    unsigned char rgb[256][3] = {};
    int colours = 0;  // entries in use before the transparent one
    int bits = 1;
    int transparent() const { return (1 << bits) - 1; }
};

// The palette for frames like the samples (RGBA views); false with a reason
// when the quantiser fails.
[[nodiscard]] bool fitGifPalette(const std::vector<ImageView> &samples, GifPalette &palette,
                                 std::string &error);

// The stream's start: the header, the screen with the palette as its table,
// and the block that plays the animation `plays` times (0: for ever, at most
// 65535; played once, the block is left out). False with giflib's reason.
[[nodiscard]] bool encodeGifStart(int width, int height, const GifPalette &palette, int plays,
                                  std::vector<unsigned char> &bytes, std::string &reason);

// How every frame of an animation is coded.
struct GifCoding {
    bool dither = false;  // an ordered dither over the palette, for smooth shading
    // 0 to 9: how many codings of the unchanged pixels are tried, the shortest
    // kept; every effort shows the same pixels.
    int effort = 1;
};

// One frame's own.
struct GifFrameInfo {
    int delay = 0;  // how long it is shown, in hundredths of a second
    // Shown whole over a cleared canvas, transparent where its alpha is below
    // one half.
    bool keepAlpha = false;
};

// One frame (an RGBA view); previous is the frame before, or null for the first.
[[nodiscard]] bool encodeGifFrame(const ImageView &frame, const ImageView *previous,
                                  const GifFrameInfo &info, const GifCoding &coding,
                                  const GifPalette &palette, std::vector<unsigned char> &bytes,
                                  std::string &error);

// A frame's delay as GIF counts it, in hundredths of a second.
inline int gifDelay(int milliseconds) { return milliseconds / 10; }

// The byte that ends the stream.
const unsigned char gifTrailer = ';';
