// libpng's simplified write interface: no setjmp error handling to get wrong,
// and no time stamp chunk, so the same picture gives the same bytes. The PNG
// is made in memory and written with plain write calls, so a failed write
// reports the system's own reason.
#include "png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "atomic_file.h"

bool encodePng(int width, int height, int channels, const std::vector<unsigned char> &pixels,
               std::vector<unsigned char> &encoded, std::string &reason) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call only measures.
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) != 0;
    if (ok) {
        encoded.resize(size);
        ok = png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0,
                                       nullptr) != 0;
        encoded.resize(size);
    }
    reason = image.message;
    png_image_free(&image);
    return ok;
}

bool writePng(const std::string &path, int width, int height, int channels,
              const std::vector<unsigned char> &pixels, std::string &error) {
    std::vector<unsigned char> encoded;
    std::string reason;
    if (!encodePng(width, height, channels, pixels, encoded, reason)) {
        error = "cannot make the PNG picture for '" + path + "': " + reason;
        return false;
    }
    AtomicFile file;
    if (!openAtomicFile(path, file, error)) {
        return false;
    }
    if (!writeAtomicFile(file, encoded.data(), encoded.size(), error)) {
        discardAtomicFile(file);
        return false;
    }
    return commitAtomicFile(file, error);
}

bool writePngToStandardOutput(int width, int height, int channels,
                              const std::vector<unsigned char> &pixels, std::string &error) {
    std::vector<unsigned char> encoded;
    std::string reason;
    if (!encodePng(width, height, channels, pixels, encoded, reason)) {
        error = "cannot make the PNG picture: " + reason;
        return false;
    }
    if (!writeAll(STDOUT_FILENO, encoded.data(), encoded.size())) {
        error = std::string("cannot write the picture to standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}
