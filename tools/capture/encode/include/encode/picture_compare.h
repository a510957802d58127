// The comparison of a rendered picture with a reference, as --check judges the
// user's GL stack. A correct stack may place an edge a sample away from the
// reference's (another rasterizer, another sample pattern), which changes the
// edge's pixels by up to one sample's share of the contrast across it; a wrong
// one changes pixels inside shapes, or edges by more. Used by the check.
#pragma once

#include <cstddef>
#include <vector>

// A pixel inside a shape (its reference neighbourhood spans at most this
// many levels in every channel) is off when a channel differs by more than
// this; a pixel on an edge is off when it differs by more than this plus one
// sample's share of the span.
const int checkChannelLevels = 16;
// A picture matches when at most this many pixels are off, inside shapes and
// on edges together.
const long checkMostOffPixels = 3;

struct PictureDifference {
    long pixels = 0;       // compared, width * height
    long offInside = 0;    // off where the reference is flat around the pixel
    long offOnEdges = 0;   // off within a pixel of an edge of the reference
    int largest = 0;       // the largest difference of any channel, 0 to 255
    bool matches = false;  // offInside + offOnEdges is at most checkMostOffPixels
};

// What one pixel came to, for the difference picture.
enum PixelVerdict : unsigned char { pixelWithin = 0, pixelOffInside = 1, pixelOffOnEdge = 2 };

// The largest difference of any of pixel's three channels, 0 to 255, between
// two RGB pictures of one size.
int largestChannelDifference(const std::vector<unsigned char> &actual,
                             const std::vector<unsigned char> &expected, std::size_t pixel);

// actual and expected: width * height * 3 bytes, RGB rows; samples: the
// samples per pixel both were drawn with (1 for a single-sampled stack). When
// verdicts is given it receives one PixelVerdict a pixel.
PictureDifference comparePictures(const std::vector<unsigned char> &actual,
                                  const std::vector<unsigned char> &expected, int width, int height,
                                  int samples, std::vector<unsigned char> *verdicts);
