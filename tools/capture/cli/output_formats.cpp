// The default efforts keep each whole run near the drawing's own time
// (docs/performance.md has the measurements behind them).
#include "cli/output_formats.h"

#include <vector>

#include "environment_switches.h"
#include "output/flight_sinks.h"
#include "output/video_writer.h"
#include "palette_samples.h"
#include "render/background.h"

namespace {

// Maps each animation format to one row of a table holding its file suffixes, its capabilities and
// three functions, which give the effort, the plan format and the sink. A caller finds a row by
// path or by format value, then calls through its function pointers, so the functions of one kind
// share a signature even where a parameter goes unused. The sinks take quality and effort from the
// options, not from the row. Rows have static storage, so pointers and references to them stay
// valid for the whole run.
FlightTiming flightTiming(const CaptureOptions &options) {
    FlightTiming timing;
    // Steps run from 0 to flightSteps with both ends drawn, hence one frame more than there are
    // steps.
    timing.frames = flightSteps + 1;
    timing.holdMilliseconds = options.holdMilliseconds;
    timing.plays = options.plays;
    timing.framesPerSecond = options.framesPerSecond;
    return timing;
}

// GIF: 1, both codings of the unchanged pixels, but 0 from 1920x1080 up.
int gifEffort(const CaptureOptions &options) {
    // Widened before multiplying, so that large sizes do not overflow int where long is wider.
    // Only the area counts: 1080x1920 gets 0 as well, while 1280x720 (921600 pixels) gets 1.
    return static_cast<long>(options.width) * options.height >= 1920L * 1080L ? 0 : 1;
}

// A negative quality means lossless, the same test as in webpPlan; the two must agree.
int webpEffort(const CaptureOptions &options) { return options.quality < 0 ? 1 : 6; }

int apngEffort(const CaptureOptions &) { return 5; }

int videoEffort(const CaptureOptions &) { return 5; }

PlanFormat gifPlan(const CaptureOptions &) { return PlanFormat::gif; }

PlanFormat webpPlan(const CaptureOptions &options) {
    return options.quality < 0 ? PlanFormat::webpLossless : PlanFormat::webpLossy;
}

PlanFormat apngPlan(const CaptureOptions &) { return PlanFormat::apng; }

// Everything but mp4 counts as webm, so only the two video rows may use this; makeVideoSink picks
// its codec by the same test.
PlanFormat videoPlan(const CaptureOptions &options) {
    return options.format == AnimationFormat::mp4 ? PlanFormat::mp4 : PlanFormat::webm;
}

// The one sink maker here that can fail: it returns null when the palette cannot be fitted.
// Fitting draws frames ahead, so the renderer must be started by then.
std::unique_ptr<AnimationSink> makeGifSink(const CaptureOptions &options, const RunPlan &,
                                           std::string &error) {
    GifPalette palette;
    // Choosing the colours is part of encoding, which the render-only floor
    // leaves out.
    if (!renderOnly() && !choosePalette(options, palette, error)) {
        return nullptr;
    }
    GifCoding coding;
    coding.dither = options.dither;
    coding.effort = options.effort;
    return std::make_unique<GifFlightSink>(flightTiming(options), palette, coding);
}

std::unique_ptr<AnimationSink> makeWebpSink(const CaptureOptions &options, const RunPlan &,
                                            std::string &) {
    WebpCoding coding;
    coding.quality = options.quality;
    coding.effort = options.effort;
    return std::make_unique<WebpFlightSink>(flightTiming(options), coding);
}

std::unique_ptr<AnimationSink> makeVideoSink(const CaptureOptions &options, const RunPlan &plan,
                                             std::string &) {
    return std::make_unique<VideoSink>(options.format == AnimationFormat::mp4 ? VideoCodec::h264
                                                                              : VideoCodec::vp9,
                                       options.quality, options.effort, flightTiming(options),
                                       VideoEncoderLimits{plan.encoderThreads, plan.lookahead});
}

std::unique_ptr<AnimationSink> makeApngSink(const CaptureOptions &options, const RunPlan &,
                                            std::string &) {
    ApngCoding coding;
    // Four channels mean the background leaves transparency to store; the palette samples decide
    // their alpha the same way.
    coding.alpha = pictureChannels(options.background) == 4;
    coding.effort = options.effort;
    return std::make_unique<ApngFlightSink>(flightTiming(options), coding);
}

// clang-format off
const AnimationFormatRow formatTable[] = {
    // format                 suffixes            quality dither alpha  loop   fps    video  effort      quality plan       sink
    {AnimationFormat::gif,  {".gif", nullptr},  false,  true,  true,  true,  false, false, gifEffort,   -1,     gifPlan,   makeGifSink},
    {AnimationFormat::webp, {".webp", nullptr}, true,   false, true,  true,  false, false, webpEffort,  -1,     webpPlan,  makeWebpSink},
    {AnimationFormat::apng, {".png", ".apng"},  false,  false, true,  true,  false, false, apngEffort,  -1,     apngPlan,  makeApngSink},
    {AnimationFormat::mp4,  {".mp4", nullptr},  true,   false, false, false, true,  true,  videoEffort, 70,     videoPlan, makeVideoSink},
    {AnimationFormat::webm, {".webm", nullptr}, true,   false, false, false, true,  true,  videoEffort, 70,     videoPlan, makeVideoSink},
};
// clang-format on

}  // namespace

// Returns null when no suffix fits, so callers must check.
const AnimationFormatRow *animationFormatOf(const std::string &path) {
    for (const AnimationFormatRow &row : formatTable) {
        for (const char *suffix : row.suffixes) {
            if (suffix != nullptr && hasFileSuffix(path, suffix)) {
                return &row;
            }
        }
    }
    return nullptr;
}

// A format without a row falls back to the first one, GIF, so the reference is always valid.
const AnimationFormatRow &animationFormatRow(AnimationFormat format) {
    for (const AnimationFormatRow &row : formatTable) {
        if (row.format == format) {
            return row;
        }
    }
    return formatTable[0];
}

// Lists the suffixes of the rows that keep accepts, in table order; keep is asked once per suffix,
// so twice for APNG.
std::string animationSuffixes(bool (*keep)(const AnimationFormatRow &row)) {
    std::vector<std::string> kept;
    for (const AnimationFormatRow &row : formatTable) {
        for (const char *suffix : row.suffixes) {
            if (suffix != nullptr && keep(row)) {
                kept.emplace_back(suffix);
            }
        }
    }
    std::string text;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // With every row kept this gives ".gif, .webp, .png, .apng, .mp4 or .webm". The first item
        // is tested before the last, so a lone suffix gets no " or "; with none kept the text
        // stays empty.
        text += (i == 0 ? "" : i + 1 == kept.size() ? " or " : ", ") + kept[i];
    }
    return text;
}
