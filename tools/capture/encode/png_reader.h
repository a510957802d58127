// Reads a PNG picture as RGB rows through libpng, whatever its colour type, so
// the check can load its reference pictures. Used by the check.
#pragma once

#include <string>
#include <vector>

// rgb receives width * height * 3 bytes, rows from the top. Returns false with
// a one-line reason naming the file.
bool readPng(const std::string &path, int &width, int &height, std::vector<unsigned char> &rgb,
             std::string &error);
