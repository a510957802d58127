// libpng's simplified read interface converts any PNG to 8-bit RGB or RGBA.
#include "encode/png_decoder.h"

#include <png.h>

#include <cstring>

// Reads the header first for the size, then the pixels into a buffer made to fit. On failure width
// and height keep their old values, though pixels may already be resized.
bool decodePng(const std::vector<unsigned char> &png, int channels, int &width, int &height,
               std::vector<unsigned char> &pixels, std::string &reason) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        reason = image.message;
        png_image_free(&image);
        return false;
    }
    // Must precede PNG_IMAGE_SIZE, which depends on it: 10 by 10 pixels take 300 bytes as RGB, 400
    // as RGBA.
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 packs the rows without padding, top first.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        reason = image.message;
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}
