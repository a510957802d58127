// libpng's simplified write interface: no setjmp error handling to get wrong,
// and no time stamp chunk, so the same picture gives the same bytes.
#include "png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "atomic_file.h"

bool writePng(const std::string &path, int width, int height, const std::vector<unsigned char> &rgb,
              std::string &error) {
    AtomicFile file;
    if (!openAtomicFile(path, file, error)) {
        return false;
    }
    std::FILE *stream = fdopen(file.descriptor, "wb");
    if (stream == nullptr) {
        close(file.descriptor);
        discardAtomicFile(file);
        error = "cannot write '" + path + "'";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    int written = png_image_write_to_stdio(&image, stream, 0, rgb.data(), 0, nullptr);
    std::string reason = image.message;
    png_image_free(&image);
    bool flushed = std::fflush(stream) == 0;
    bool closed = std::fclose(stream) == 0;
    if (written == 0 || !flushed || !closed) {
        discardAtomicFile(file);
        error = "cannot write '" + path + "'" + (reason.empty() ? "" : ": " + reason);
        return false;
    }
    return commitAtomicFile(file, error);
}
