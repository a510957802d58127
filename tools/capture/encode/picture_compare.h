// The comparison of a rendered picture with a reference, as --check judges the
// user's GL stack: how many pixels are off by more than a number of levels in
// some channel, and a picture that shows where. Used by the check.
#pragma once

#include <vector>

// A pixel is off when one of its channels differs by more than this; a
// picture matches when at most checkMaxFraction of its pixels are off.
const int checkChannelLevels = 16;
const double checkMaxFraction = 0.005;

struct PictureDifference {
    long pixels = 0;       // compared, width * height
    long off = 0;          // off by more than checkChannelLevels
    int largest = 0;       // the largest difference of any channel, 0 to 255
    bool matches = false;  // off is at most checkMaxFraction of pixels
};

// actual and expected: width * height * 3 bytes, RGB rows. When diff is given
// it receives a picture of the same size: black where the two agree, red as
// bright as the difference where they differ a little, yellow where a pixel is off.
PictureDifference comparePictures(const std::vector<unsigned char> &actual,
                                  const std::vector<unsigned char> &expected, long pixels,
                                  std::vector<unsigned char> *diff);
