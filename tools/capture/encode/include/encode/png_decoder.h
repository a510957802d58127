// Decodes a PNG in memory through libpng, whatever its colour type, into RGB
// or RGBA rows, so the check can load its reference pictures and the
// packaging its large capture. Used by png_files' readPng, which the check
// and make-icon call.
#pragma once

#include <string>
#include <vector>

// pixels receives width * height * channels bytes (3: RGB, 4: RGBA with
// straight alpha), rows from the top. Returns false with libpng's reason.
[[nodiscard]] bool decodePng(const std::vector<unsigned char> &png, int channels, int &width,
                             int &height, std::vector<unsigned char> &pixels, std::string &reason);
