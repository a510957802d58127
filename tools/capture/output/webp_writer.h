// Writes the flight as a looping animated WebP: each frame encoded by
// libwebp on the pipeline's workers, lossless by default or lossy at a chosen
// quality, reduced to the rectangle that changed (lossless: with the
// unchanged pixels clear and blended over the frame before). A FrameSink of the frame pipeline;
// used by main for --animate with a .webp file.
#pragma once

#include <string>
#include <vector>

#include "atomic_file.h"
#include "frame_pipeline.h"

class WebpSink : public FrameSink {
public:
    // quality: 0 to 100 for lossy frames, below 0 for lossless ones; effort:
    // 0 (fastest) to 9 (smallest); frameCount: the flight's length, so the
    // last frame is held longer.
    WebpSink(int quality, int effort, long frameCount)
        : lossyQuality(quality), effortLevel(effort), frames(frameCount) {}
    ~WebpSink() override;
    WebpSink(const WebpSink &) = delete;
    WebpSink &operator=(const WebpSink &) = delete;

    // Creates the file (under a temporary name) and writes the header.
    bool open(const std::string &path, int width, int height, std::string &error);
    bool encodeFrame(const Frame &frame, const Frame *previous, std::vector<unsigned char> &bytes,
                     std::string &error) override;
    bool writeFrame(const Frame &frame, const std::vector<unsigned char> &bytes,
                    std::string &error) override;
    // Sets the container's length, ends the file and gives it its name.
    bool finish(std::string &error);
    // Removes the unfinished file.
    void discard();

private:
    int lossyQuality;
    int effortLevel;
    long frames;
    AtomicFile file;
    unsigned long long length = 0;  // bytes written so far
};
