// What the run sees of every animated format (GIF, WebP, APNG, the videos):
// a FrameSink of the frame pipeline whose file is made under a temporary name
// by open, grows as the writer thread hands it the frames in order, and takes
// its name only in finish. A new format is one more AnimationSink.
#pragma once

#include <string>

#include "output/frame_pipeline.h"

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
