// The difference picture of --check: for each path checked, the user's
// render, the reference and where they differ, side by side at twice their
// size and labelled, so a user sees at a glance what is wrong. GL-free; used
// by the check.
#pragma once

#include <string>
#include <vector>

#include "encode/picture_compare.h"

// One path's pictures (width * height * 3 bytes, RGB rows from the top) and
// its comparison, with one PixelVerdict a pixel.
struct DifferenceRow {
    std::string path;  // "offscreen" or "window"
    const std::vector<unsigned char> *render = nullptr;
    const std::vector<unsigned char> *reference = nullptr;
    std::vector<unsigned char> verdicts;
    PictureDifference difference;
};

// The picture, RGB rows from the top, of pictureWidth by pictureHeight. In the
// difference panel a pixel is black where the two agree, dark red as the
// difference grows within the tolerance, and pixels off are drawn bright and
// three pixels wide: yellow inside shapes, magenta on edges.
std::vector<unsigned char> differencePicture(const std::vector<DifferenceRow> &rows, int width,
                                             int height, int &pictureWidth, int &pictureHeight);
