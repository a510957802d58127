// What the run sees of every animated format (GIF, WebP, APNG, the videos):
// a FrameSink of the frame pipeline whose file is made under a temporary name
// by open, grows as the writer thread hands it the frames in order, and takes
// its name only in finish. A new format is one more AnimationSink.
#pragma once

#include <algorithm>
#include <string>

#include "output/frame_pipeline.h"

// How the flight plays in every animated format: one frame a step, 20 ms
// apart, the assembled logo held on the last, and the whole played `plays`
// times (0: for ever). A video at another rate than 50 frames a second shows
// at each of its frames the step due at that moment, so the flight takes
// the same time at every rate.
struct FlightTiming {
    static constexpr int stepMilliseconds = 20;
    long frames = 0;              // the flight's frames, the last one held
    int holdMilliseconds = 1500;  // the last frame's time, at least a step's
    int plays = 0;                // GIF, WebP and APNG
    int framesPerSecond = 50;     // videos
    int frameMilliseconds(long number) const {
        return number == frames - 1 ? std::max(stepMilliseconds, holdMilliseconds)
                                    : stepMilliseconds;
    }
    // The whole flight's time, the hold included.
    long totalMilliseconds() const {
        return (frames - 1) * stepMilliseconds + frameMilliseconds(frames - 1);
    }
};

class AnimationSink : public FrameSink {
public:
    // Creates the file of width by height pictures under a temporary name.
    [[nodiscard]] virtual bool open(const std::string &path, int width, int height,
                                    std::string &error) = 0;
    // Ends the file and gives it its name.
    [[nodiscard]] virtual bool finish(std::string &error) = 0;
    // Removes the unfinished file; harmless when there is none.
    virtual void discard() = 0;
};
