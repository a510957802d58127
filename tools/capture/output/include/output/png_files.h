// PNG pictures as files: read whole, written atomically or to standard
// output. Used by the runs for single pictures, by the stack check for its
// reference and difference pictures, by make-icon, and as the frame
// pipeline's sink for a numbered sequence, whose frames compress side by side.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "output/atomic_file.h"
#include "output/frame_pipeline.h"

// The picture in the PNG file at path as width * height * channels bytes (3:
// RGB, 4: RGBA), rows from the top; false with a line naming the file.
[[nodiscard]] bool readPng(const std::string &path, int channels, int &width, int &height,
                           std::vector<unsigned char> &pixels, std::string &error);

// pixels: width * height * channels bytes (3: RGB, 4: RGBA with straight,
// not premultiplied, colour), rows from the top.
[[nodiscard]] bool writePng(const std::string &path, int width, int height, int channels,
                            const std::vector<unsigned char> &pixels, std::string &error);

// The same picture written to standard output, for pipes.
[[nodiscard]] bool writePngToStandardOutput(int width, int height, int channels,
                                            const std::vector<unsigned char> &pixels,
                                            std::string &error);

// The frames of --steps, each under the name fileFor(step) gives, all or
// none: each is written under a temporary name, commit() puts the whole set
// in place, discard() removes the temporaries.
class PngSequenceSink : public FrameSink {
public:
    explicit PngSequenceSink(std::function<std::string(long step)> fileFor)
        : nameOf(std::move(fileFor)) {}
    // Creates the frame's temporary file.
    [[nodiscard]] bool prepareFrame(const Frame &frame, std::string &error) override;
    // Encodes the frame and writes and syncs its temporary file.
    [[nodiscard]] bool encodeFrame(const Frame &frame, const Frame *previous,
                                   std::vector<unsigned char> &bytes, std::string &error) override;
    // Nothing is left to do in order.
    [[nodiscard]] bool writeFrame(const Frame &frame, const std::vector<unsigned char> &bytes,
                                  std::string &error) override;
    // After the pipeline has finished: every file in place, or none.
    [[nodiscard]] bool commit(std::string &error);
    void discard();

private:
    std::function<std::string(long step)> nameOf;
    // One per frame, by frame number; a deque keeps each element where it is
    // while the renderer's thread appends and the workers use earlier ones.
    std::deque<AtomicFile> files;
    std::mutex filesLock;
};
