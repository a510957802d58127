// The difference picture of --check: for each path checked, the user's
// render, the reference and where they differ, side by side at twice their
// size and labelled, so a user sees at a glance what is wrong. GL-free; used
// by the check.
#pragma once

#include <string>
#include <vector>

#include "encode/picture_compare.h"

// One frame of one path: its pictures (width * height * 3 bytes, RGB rows
// from the top: the render and the reference's range, low and high) and its
// comparison, with one PixelVerdict a pixel.
struct DifferenceRow {
    std::string path;  // "offscreen, the assembled logo"
    const std::vector<unsigned char> *render = nullptr;
    const std::vector<unsigned char> *low = nullptr;
    const std::vector<unsigned char> *high = nullptr;
    std::vector<unsigned char> verdicts;
    PictureDifference difference;
};

// The picture, RGB rows from the top, of pictureWidth by pictureHeight. The
// reference panel shows the middle of the range. In the difference panel a
// pixel is black inside the range, dark red as it strays within the
// tolerance, and pixels off are drawn bright and three pixels wide: yellow
// inside shapes, magenta on edges.
std::vector<unsigned char> differencePicture(const std::vector<DifferenceRow> &rows, int width,
                                             int height, int &pictureWidth, int &pictureHeight);
