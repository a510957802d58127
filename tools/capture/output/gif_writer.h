// Writes the flight as a looping animated GIF: one palette for the whole
// flight, fitted by libimagequant to sample frames of it, and every frame after
// the first reduced to the rectangle that changed, unchanged pixels left
// transparent where that codes shorter. A FrameSink of the frame pipeline; used by main for
// --animate.
#pragma once

#include <string>
#include <vector>

#include "atomic_file.h"
#include "frame_pipeline.h"

// The flight's colours and, as the last entry of the table, "unchanged". The
// table has 2^bits entries, the fewest that hold both.
struct GifPalette {
    unsigned char rgb[256][3] = {};
    int colours = 0;  // entries in use before the transparent one
    int bits = 1;
    int transparent() const { return (1 << bits) - 1; }
};

// The palette for frames like the samples (each width * height RGBA, rows in
// either order); false with a reason when the quantiser fails.
bool fitGifPalette(const std::vector<Frame> &samples, GifPalette &palette, std::string &error);

class GifSink : public FrameSink {
public:
    // frameCount: the flight's length, so the last frame gets the long delay;
    // dither: an ordered dither over the palette, for smooth shading.
    GifSink(const GifPalette &palette, long frameCount, bool orderedDither)
        : colours(palette), frames(frameCount), dither(orderedDither) {}
    ~GifSink() override;
    GifSink(const GifSink &) = delete;
    GifSink &operator=(const GifSink &) = delete;

    // Creates the file (under a temporary name) and writes the header.
    bool open(const std::string &path, int width, int height, std::string &error);
    bool encodeFrame(const Frame &frame, const Frame *previous, std::vector<unsigned char> &bytes,
                     std::string &error) override;
    bool writeFrame(const Frame &frame, const std::vector<unsigned char> &bytes,
                    std::string &error) override;
    // Ends the file and gives it its name.
    bool finish(std::string &error);
    // Removes the unfinished file.
    void discard();

private:
    GifPalette colours;
    long frames;
    bool dither;
    AtomicFile file;
};
