// Five samples are enough: the flight is one hue over black, and its colours
// change smoothly from the scatter to the assembled logo.
#include "palette_samples.h"

#include <vector>

#include "app/animation.h"
#include "flight_drawing.h"
#include "render/background.h"
#include "render/frame_stepper.h"
#include "render/offscreen_target.h"

namespace {

// Frames of the flight the GIF's one palette is fitted to: its start, its end
// and evenly between, drawn ahead without moving the flight.
bool drawPaletteSamples(const CaptureOptions &options, std::vector<Frame> &samples,
                        std::string &error) {
    const long sampleSteps[] = {0, flightSteps / 4, flightSteps / 2, 3 * flightSteps / 4,
                                flightSteps};
    for (long step : sampleSteps) {
        Frame sample;
        sample.width = options.width;
        sample.height = options.height;
        sample.alpha = pictureChannels(options.background) == 4;
        sample.rgba.resize(offscreenPictureBytes());
        drawAhead(step);
        if (!fetchFrame(sample, error)) {
            return false;
        }
        samples.push_back(std::move(sample));
    }
    return true;
}

}  // namespace

bool choosePalette(const CaptureOptions &options, GifPalette &palette, std::string &error) {
    std::vector<Frame> samples;
    if (!drawPaletteSamples(options, samples, error)) {
        return false;
    }
    std::vector<ImageView> views;
    views.reserve(samples.size());
    for (const Frame &sample : samples) {
        views.push_back(sample.view());
    }
    return fitGifPalette(views, palette, error);
}
