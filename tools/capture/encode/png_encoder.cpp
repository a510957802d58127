// libpng's full write interface into memory, so the compression settings can
// be chosen and RGBA rows go in as they are (libpng drops the filler byte).
#include "encode/png_encoder.h"

#include <png.h>

#include <csetjmp>

namespace {

// The compression settings, chosen for their time: zlib level 1 with the Up
// filter, which predicts the flat black around smooth shading well, costs a
// fraction of libpng's default for somewhat larger files (docs/performance.md
// has the figures).
const int compressionLevel = 1;
const int rowFilter = PNG_FILTER_UP;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *encoded = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    encoded->insert(encoded->end(), data, data + length);
}

void flushNothing(png_structp) {}

void keepError(png_structp png, png_const_charp message) {
    *static_cast<std::string *>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Nothing this function changes after setjmp is read after a longjmp.
bool encodeRows(png_structp png, png_infop info, const ImageView &image, bool alpha) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, rowFilter);
    png_write_info(png, info);
    if (image.channels == 4 && !alpha) {
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(image.row(y)));
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool encodePng(const ImageView &image, bool keepAlpha, std::vector<unsigned char> &png,
               std::string &reason) {
    png_structp writer =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, keepError, ignoreWarning);
    png_infop info = writer == nullptr ? nullptr : png_create_info_struct(writer);
    if (info == nullptr) {
        png_destroy_write_struct(&writer, nullptr);
        reason = "not enough memory";
        return false;
    }
    png.clear();
    png_set_write_fn(writer, &png, appendBytes, flushNothing);
    bool ok = encodeRows(writer, info, image, keepAlpha && image.channels == 4);
    png_destroy_write_struct(&writer, &info);
    return ok;
}
