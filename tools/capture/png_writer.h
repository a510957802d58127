// Writes one RGB picture as a PNG file through libpng, atomically. Used by
// main for single pictures and for each picture of a numbered sequence.
#pragma once

#include <string>
#include <vector>

// rgb: width * height * 3 bytes, rows from the top.
bool writePng(const std::string &path, int width, int height, const std::vector<unsigned char> &rgb,
              std::string &error);
