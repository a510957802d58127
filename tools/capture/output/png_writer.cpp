// libpng's full write interface into memory, so the compression settings can
// be chosen and a frame's RGBA rows go in as they are (libpng drops the filler
// byte). The file is written with plain write calls, so a failed write reports
// the system's own reason. No time stamp chunk: the same picture gives the
// same bytes.
#include "png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <iterator>

#include "atomic_file.h"
#include "standard_output.h"

namespace {

// The compression settings, chosen for their time (docs/performance.md has the
// figures): zlib level 1 with the Up filter costs a fraction of libpng's
// default (level 6, a filter chosen per row) for files about 1.6 times larger.
// The scene is flat black around smooth shading, which Up predicts well.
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

struct Rows {
    int width;
    int height;
    int channels;                                     // of the rows given: 3 or 4
    bool alpha;                                       // the file keeps the fourth channel
    std::function<const unsigned char *(int y)> row;  // row y from the top
};

// Nothing this function changes after setjmp is read after a longjmp.
bool encodeRows(png_structp png, png_infop info, const Rows &rows) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width),
                 static_cast<png_uint_32>(rows.height), 8,
                 rows.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, rowFilter);
    png_write_info(png, info);
    if (rows.channels == 4 && !rows.alpha) {
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    for (int y = 0; y < rows.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rows.row(y)));
    }
    png_write_end(png, info);
    return true;
}

bool encode(const Rows &rows, std::vector<unsigned char> &encoded, std::string &reason) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, keepError, ignoreWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        reason = "not enough memory";
        return false;
    }
    encoded.clear();
    png_set_write_fn(png, &encoded, appendBytes, flushNothing);
    bool ok = encodeRows(png, info, rows);
    png_destroy_write_struct(&png, &info);
    return ok;
}

bool encodePicture(int width, int height, int channels, const std::vector<unsigned char> &pixels,
                   std::vector<unsigned char> &encoded, std::string &reason) {
    std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    Rows rows{width, height, channels, channels == 4,
              [&](int y) { return &pixels[static_cast<std::size_t>(y) * stride]; }};
    return encode(rows, encoded, reason);
}

// The PNG of a rendered frame: RGB, or RGBA when the frame keeps its alpha.
bool encodeFramePng(const Frame &frame, std::vector<unsigned char> &encoded, std::string &error) {
    Rows rows{frame.width, frame.height, 4, frame.alpha, [&](int y) { return frame.row(y); }};
    std::string reason;
    if (!encode(rows, encoded, reason)) {
        error = "cannot make the PNG picture: " + reason;
        return false;
    }
    return true;
}

bool writeFileBytes(const std::string &path, const std::vector<unsigned char> &encoded,
                    std::string &error) {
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

}  // namespace

bool writePng(const std::string &path, int width, int height, int channels,
              const std::vector<unsigned char> &pixels, std::string &error) {
    std::vector<unsigned char> encoded;
    std::string reason;
    if (!encodePicture(width, height, channels, pixels, encoded, reason)) {
        error = "cannot make the PNG picture for '" + path + "': " + reason;
        return false;
    }
    return writeFileBytes(path, encoded, error);
}

bool writePngToStandardOutput(int width, int height, int channels,
                              const std::vector<unsigned char> &pixels, std::string &error) {
    std::vector<unsigned char> encoded;
    std::string reason;
    if (!encodePicture(width, height, channels, pixels, encoded, reason)) {
        error = "cannot make the PNG picture: " + reason;
        return false;
    }
    return writeStandardOutput(encoded.data(), encoded.size(), "the picture", error);
}

bool PngSequenceSink::encodeFrame(const Frame &frame, const Frame *,
                                  std::vector<unsigned char> &bytes, std::string &error) {
    if (!encodeFramePng(frame, bytes, error)) {
        return false;
    }
    AtomicFile *file = nullptr;
    {
        std::lock_guard<std::mutex> held(filesLock);
        file = &files[static_cast<std::size_t>(frame.number)];
    }
    // Each frame has a file of its own, so the workers write and sync them side
    // by side, and a sync never holds up the frames behind it. Closed once
    // written, so a long sequence holds no descriptor per file.
    bool written =
        writeAtomicFile(*file, bytes.data(), bytes.size(), error) && finishAtomicFile(*file, error);
    bytes.clear();
    return written;
}

bool PngSequenceSink::prepareFrame(const Frame &frame, std::string &error) {
    AtomicFile *file = nullptr;
    {
        std::lock_guard<std::mutex> held(filesLock);
        file = &files.emplace_back();
    }
    return openAtomicFile(nameOf(frame.step), *file, error);
}

bool PngSequenceSink::writeFrame(const Frame &, const std::vector<unsigned char> &, std::string &) {
    return true;
}

bool PngSequenceSink::commit(std::string &error) {
    std::vector<AtomicFile> all(std::make_move_iterator(files.begin()),
                                std::make_move_iterator(files.end()));
    files.clear();
    return commitAtomicFiles(all, error);
}

void PngSequenceSink::discard() {
    for (AtomicFile &file : files) {
        discardAtomicFile(file);
    }
    files.clear();
}
