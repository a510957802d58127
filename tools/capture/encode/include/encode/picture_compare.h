// The comparison of a rendered picture with a reference, as --check judges the
// user's GL stack. The reference is a range a pixel: the lowest and highest
// value each channel takes over the sample patterns real stacks use, so a
// correct stack lies inside it whatever its pattern, and a wrong one (a
// stroke missing, the scene turned or moved, a shade off) outside. Used by
// the check.
#pragma once

#include <cstddef>
#include <vector>

// A pixel is off when a channel lies more than this many levels of 255
// outside the reference's range at that pixel.
const int checkChannelLevels = 8;
// A frame matches when at most this many pixels are off.
const long checkMostOffPixels = 8;
// A pixel lies on an edge where the reference's range spans more than this
// many levels in some channel over the pixel and the 8 around it; elsewhere
// inside a shape (or on the background).
const int checkEdgeLevels = 16;

struct PictureDifference {
    long pixels = 0;      // compared, width * height
    long offInside = 0;   // off where the reference is flat around the pixel
    long offOnEdges = 0;  // off within a pixel of an edge of the reference
    int largest = 0;      // the most levels any channel lies outside the range, 0 to 255
    int largestX = 0;     // where, from the picture's top left
    int largestY = 0;
    bool largestOnEdge = false;
    // The box around every pixel off (meaningless when none is): columns
    // left to right and rows top to bottom, inclusive.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool matches = false;  // offInside + offOnEdges is at most checkMostOffPixels
};

// What one pixel came to, for the difference picture.
enum PixelVerdict : unsigned char { pixelWithin = 0, pixelOffInside = 1, pixelOffOnEdge = 2 };

// How many levels pixel's farthest channel lies outside [low, high], 0 when
// every channel is inside. All three are RGB pictures of one size.
int levelsOutside(const std::vector<unsigned char> &actual, const std::vector<unsigned char> &low,
                  const std::vector<unsigned char> &high, std::size_t pixel);

// actual, low and high: width * height * 3 bytes, RGB rows. When verdicts is
// given it receives one PixelVerdict a pixel.
PictureDifference comparePictures(const std::vector<unsigned char> &actual,
                                  const std::vector<unsigned char> &low,
                                  const std::vector<unsigned char> &high, int width, int height,
                                  std::vector<unsigned char> *verdicts);
