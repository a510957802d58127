// A 5x7 pixel font for the labels of the difference picture: capitals,
// digits, space and : , . ( ) - % / (lower case is drawn as capitals). Used
// by the difference picture.
#pragma once

#include <string>
#include <vector>

// Draws text into an RGB picture of width by height pixels at (x, y), each
// font pixel as a scale by scale square, clipped at the picture's border.
void drawLabel(std::vector<unsigned char> &rgb, int width, int height, int x, int y, int scale,
               const std::string &text, const unsigned char colour[3]);

// The width text takes at scale: 6 font pixels a character, less the last gap.
int labelWidth(const std::string &text, int scale);
