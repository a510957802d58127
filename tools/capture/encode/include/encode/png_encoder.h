// Encodes a picture as PNG in memory through libpng, always to the same bytes
// for the same picture (no time stamp). Used for single pictures, the frames
// of a sequence, the check's difference picture and the packaging's icons.
#pragma once

#include <string>
#include <vector>

#include "encode/image_view.h"

// The PNG of image: RGBA when keepAlpha and the view has four channels (its
// colour straight, not premultiplied), else RGB. False with libpng's reason.
[[nodiscard]] bool encodePng(const ImageView &image, bool keepAlpha,
                             std::vector<unsigned char> &png, std::string &reason);
