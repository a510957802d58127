// A rendered frame as the three planes of 4:2:0 video (Y at full size, Cb and
// Cr at half size each way), BT.709 limited range, the colours video players
// assume for pictures tagged so. Used by the video sink on the pipeline's
// workers; free of libavcodec, so unit tests convert frames alone.
#pragma once

#include <cstddef>
#include <vector>

#include "output/frame_pipeline.h"

// The planes' size: the frame's own, or one column and one row more where it is
// odd and the codec takes only even sizes (the added ones copy the edge).
struct PlaneSize {
    int width = 0;
    int height = 0;
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    std::size_t bytes() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) +
               2 * static_cast<std::size_t>(chromaWidth()) *
                   static_cast<std::size_t>(chromaHeight());
    }
};

PlaneSize planeSizeFor(int width, int height, bool evenOnly);

// Y, then Cb, then Cr, each plane's rows from the top without padding; a
// chroma sample is the mean of the two by two pixels it covers.
void convertToPlanes(const Frame &frame, const PlaneSize &size, std::vector<unsigned char> &planes);
