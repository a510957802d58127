// libpng's simplified read interface converts any PNG to 8-bit RGB.
#include "png_reader.h"

#include <png.h>

#include <cstring>

// Loads a picture from disk in two steps, header then pixels, with the buffer sized in between;
// width and height change only on success.
bool readPng(const std::string &path, int &width, int &height, std::vector<unsigned char> &rgb,
             std::string &error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = "cannot read '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows from the top. Without a background colour, libpng
    // blends transparent pixels over what the buffer holds.
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        error = "cannot read '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}
