// Every run goes through the frame pipeline but the single picture, which is
// drawn, read back and written on this thread.
#include "capture_runs.h"

#include <vector>

#include "app/animation.h"
#include "cli/progress.h"
#include "environment_switches.h"
#include "file_names.h"
#include "output/flight_sinks.h"
#include "output/frame_pipeline.h"
#include "output/png_files.h"
#include "output/video_writer.h"
#include "palette_samples.h"
#include "render/background.h"
#include "render/frame_stepper.h"
#include "render/offscreen_target.h"

namespace {

// The GIF's effort when none is asked: 1, both codings of the unchanged
// pixels, except from 1920x1080 up, where the second takes 1.6% (0.02% at
// 3840x2160) off the file for 5% more time (docs/performance.md).
int defaultGifEffort(int width, int height) {
    return static_cast<long>(width) * height >= 1920L * 1080L ? 0 : 1;
}

// The frame just drawn, read back in the background's format.
bool readPicture(const CaptureOptions &options, std::vector<unsigned char> &pixels,
                 std::string &error) {
    int channels = pictureChannels(options.background);
    if (!readOffscreenPicture(pixels, channels, error)) {
        return false;
    }
    if (channels == 4) {
        unpremultiplyAlpha(pixels.data(), pixels.size());
    }
    return true;
}

// Runs the frames through the sink on workers threads; false with the first
// error of either side.
bool runPipeline(FrameSink &sink, int workers, const CaptureOptions &options, Drawing &drawing,
                 std::string &error) {
    bool alpha = pictureChannels(options.background) == 4;
    FramePipeline pipeline(sink, options.width, options.height, alpha, workers, !renderOnly());
    startProgress(static_cast<long>(drawing.steps.size()), !options.quiet);
    pipeline.frameDone = [](long) { frameDone(); };
    bool rendered = renderFrames(pipeline, drawing, error);
    std::string pipelineError;
    bool written = pipeline.finish(pipelineError);
    endProgress();
    // A refused submit says only that a frame failed; the pipeline knows why.
    if (!written && (rendered || error.empty())) {
        error = pipelineError;
    }
    return rendered && written;
}

// The whole flight through an animation's sink (GIF, WebP or video): the file
// is made under a temporary name and takes its own only once every frame is in.
template <typename AnimationSink>
bool writeFlight(AnimationSink &sink, int workers, const CaptureOptions &options, Drawing &drawing,
                 std::string &error) {
    if (!renderOnly() && !sink.open(options.out, options.width, options.height, error)) {
        return false;
    }
    if (!runPipeline(sink, workers, options, drawing, error)) {
        sink.discard();
        return false;
    }
    return renderOnly() || sink.finish(error);
}

}  // namespace

bool captureSingle(const CaptureOptions &options, std::string &error) {
    const std::string &path = options.out;
    std::vector<unsigned char> pixels;
    stepFlight(options.step);
    drawFrame();
    if (!readPicture(options, pixels, error)) {
        return false;
    }
    int channels = pictureChannels(options.background);
    return path == "-"
               ? writePngToStandardOutput(options.width, options.height, channels, pixels, error)
               : writePng(path, options.width, options.height, channels, pixels, error);
}

// Every frame is written under a temporary name first; the set takes the
// place of the targets only when all are written, so a failed run leaves an
// earlier sequence as it was.
bool captureSequence(const CaptureOptions &options, Drawing &drawing, std::string &error) {
    PngSequenceSink sink([&options](long step) { return sequenceName(options, step); });
    if (!runPipeline(sink, workersWithinPoolBytes(options.width, options.height), options, drawing,
                     error)) {
        sink.discard();
        return false;
    }
    return sink.commit(error);
}

bool captureAnimation(const CaptureOptions &options, Drawing &drawing, std::string &error) {
    // The default efforts keep each whole run near the drawing's own time
    // (docs/performance.md has the table they come from).
    if (options.format == AnimationFormat::webp) {
        bool lossless = options.quality < 0;
        WebpFlightSink sink(options.quality,
                            options.effort >= 0 ? options.effort
                            : lossless          ? 0
                                                : 6,
                            flightSteps + 1);
        // The lossless encoder is the slowest of all and needs every worker
        // at every size.
        return writeFlight(sink, defaultWorkerCount(), options, drawing, error);
    }
    if (writesVideo(options)) {
        VideoSink sink(options.format == AnimationFormat::mp4 ? VideoCodec::h264 : VideoCodec::vp9,
                       options.quality < 0 ? 70 : options.quality,
                       options.effort >= 0 ? options.effort : 5);
        return writeFlight(sink, workersWithinPoolBytes(options.width, options.height), options,
                           drawing, error);
    }
    GifPalette palette;
    // Choosing the colours is part of encoding, which the render-only floor
    // leaves out.
    if (!renderOnly() && !choosePalette(options, palette, error)) {
        return false;
    }
    GifFlightSink sink(palette, flightSteps + 1, options.dither,
                       options.effort >= 0 ? options.effort
                                           : defaultGifEffort(options.width, options.height));
    return writeFlight(sink, workersWithinPoolBytes(options.width, options.height), options,
                       drawing, error);
}
