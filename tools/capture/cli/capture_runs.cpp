// Every run goes through the frame pipeline but the single picture, which is
// drawn, read back and written on this thread.
#include "capture_runs.h"

#include <memory>
#include <vector>

#include "cli/output_formats.h"
#include "cli/progress.h"
#include "environment_switches.h"
#include "file_names.h"
#include "output/frame_pipeline.h"
#include "output/png_files.h"
#include "render/background.h"
#include "render/frame_stepper.h"
#include "render/offscreen_target.h"

namespace {

// The frame just drawn, read back in the background's format.
bool readPicture(const CaptureOptions &options, std::vector<unsigned char> &pixels,
                 std::string &error) {
    int channels = pictureChannels(options.background);
    Frame frame;
    frame.width = options.width;
    frame.height = options.height;
    frame.alpha = channels == 4;
    frame.rgba.resize(offscreenPictureBytes());
    if (!fetchFrame(frame, error)) {
        return false;
    }
    pixels = packedPixels(frame.view(), channels);
    return true;
}

// Runs the frames through the sink on workers threads; false with the first
// error of either side.
bool runPipeline(FrameSink &sink, int workers, const CaptureOptions &options, Drawing &drawing,
                 std::string &error) {
    PipelineSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.alpha = pictureChannels(options.background) == 4;
    settings.workers = workers;
    settings.encode = !renderOnly();
    FramePipeline pipeline(sink, settings);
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

// The whole flight through an animation's sink: the file is made under a
// temporary name and takes its own only once every frame is in.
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
bool captureSequence(const CaptureOptions &options, const RunPlan &plan, Drawing &drawing,
                     std::string &error) {
    PngSequenceSink sink([&options](long step) { return sequenceName(options, step); });
    if (!runPipeline(sink, plan.workers, options, drawing, error)) {
        sink.discard();
        return false;
    }
    return sink.commit(error);
}

bool captureAnimation(const CaptureOptions &options, const RunPlan &plan, Drawing &drawing,
                      std::string &error) {
    const AnimationFormatRow &format = animationFormatRow(options.format);
    std::unique_ptr<AnimationSink> sink = format.makeSink(options, plan, error);
    return sink != nullptr && writeFlight(*sink, plan.workers, options, drawing, error);
}
