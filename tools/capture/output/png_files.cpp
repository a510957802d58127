// PNG pictures as files: encoded by the encoder library, then written with
// plain write calls, so a failed write reports the system's own reason.
#include "output/png_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "encode/png_decoder.h"
#include "encode/png_encoder.h"
#include "output/atomic_file.h"
#include "output/standard_output.h"

namespace {

// The PNG of a rendered frame: RGB, or RGBA when the frame keeps its alpha.
bool encodeFramePng(const Frame &frame, std::vector<unsigned char> &encoded, std::string &error) {
    std::string reason;
    if (!encodePng(frame.view(), frame.alpha, encoded, reason)) {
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

// The whole file at path; false with the system's reason.
bool readFileBytes(const std::string &path, std::vector<unsigned char> &bytes,
                   std::string &reason) {
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    unsigned char block[65536];
    ssize_t got = 0;
    while ((got = read(descriptor, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            reason = std::strerror(errno);
            close(descriptor);
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    close(descriptor);
    return true;
}

}  // namespace

bool readPng(const std::string &path, int channels, int &width, int &height,
             std::vector<unsigned char> &pixels, std::string &error) {
    std::vector<unsigned char> png;
    std::string reason;
    if (!readFileBytes(path, png, reason) ||
        !decodePng(png, channels, width, height, pixels, reason)) {
        error = "cannot read '" + path + "': " + reason;
        return false;
    }
    return true;
}

bool writePng(const std::string &path, int width, int height, int channels,
              const std::vector<unsigned char> &pixels, std::string &error) {
    std::vector<unsigned char> encoded;
    std::string reason;
    if (!encodePng(packedView(pixels.data(), width, height, channels), true, encoded, reason)) {
        error = "cannot make the PNG picture for '" + path + "': " + reason;
        return false;
    }
    return writeFileBytes(path, encoded, error);
}

bool writePngToStandardOutput(int width, int height, int channels,
                              const std::vector<unsigned char> &pixels, std::string &error) {
    std::vector<unsigned char> encoded;
    std::string reason;
    if (!encodePng(packedView(pixels.data(), width, height, channels), true, encoded, reason)) {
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
