// The piece of the logo a difference lies on, for the check's verdict line:
// from the references' piece map and the verdict of each pixel. GL-free;
// used by the check.
#pragma once

#include <string>
#include <vector>

// "the swoosh", "the O", ... "the L": where most pixels off lie, or lie
// beside (a pixel off where the map shows no piece counts for a piece in its
// 3x3 neighbourhood); empty when none does. verdicts holds a PixelVerdict
// and pieces a piece (1 to 7 in drawing order, 0 none) per pixel of a
// width by height picture.
std::string mostOffPiece(const std::vector<unsigned char> &verdicts,
                         const std::vector<unsigned char> &pieces, int width, int height);
