// logo-capture: renders the program's scene offscreen with the program's own
// start-up, animation step, scatter and drawing, and writes it as one PNG, a
// numbered PNG sequence, an animated GIF or WebP or a video; or, with --check, judges
// the GL stack against the reference picture. Run by users, scripts and tests.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/animation.h"
#include "app/context_check.h"
#include "atomic_file.h"
#include "background.h"
#include "egl_context.h"
#include "flight_sinks.h"
#include "frame_pipeline.h"
#include "frame_stepper.h"
#include "gl_errors.h"
#include "machine_cores.h"
#include "messages.h"
#include "offscreen_target.h"
#include "opengl.h"
#include "options.h"
#include "png_files.h"
#include "progress.h"
#include "render_helpers.h"
#include "resource_limits.h"
#include "run_files.h"
#include "stack_check.h"
#include "standard_output.h"
#include "video_writer.h"

namespace {

int fail(int status, const std::string &message) {
    reportLine(message);
    return status;
}

// The notes of --verbose: where the offscreen target differs from the window.
void noteWhatTheStackGrants() {
    int samples = offscreenSamples();
    if (samples != windowSamples) {
        reportLine(
            "the OpenGL stack grants " +
            (samples == 0 ? std::string("a single sample") : std::to_string(samples) + " samples") +
            " a pixel (GL_MAX_SAMPLES), not the window's " + std::to_string(windowSamples) +
            "; the pictures are drawn so, as its window would be");
    }
}

// --help and --version: text on standard output, which may be full or closed.
int printText(const std::string &text) {
    std::string error;
    return writeStandardOutput(text.data(), text.size(), "the text", error) ? 0 : fail(1, error);
}

int printVersion(const CaptureOptions &options) {
    std::string text = "logo-capture " LOGO_VERSION "\n";
    if (options.verbose) {
        std::string error;
        if (!openSurfacelessContext(error)) {
            return fail(1, error);
        }
        text += std::string("GL renderer: ") + contextText(GL_RENDERER) + "\n";
    }
    return printText(text);
}

bool isDirectory(const std::string &path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// step-NNNN.png, NNNN at least 4 digits and as wide as the largest step of
// the run, so the names sort in step order.
std::string sequenceName(const CaptureOptions &options, long step) {
    long largest = options.lastStep - (options.lastStep - options.firstStep) % options.stepStride;
    int width = static_cast<int>(std::to_string(largest).size());
    char name[32];
    std::snprintf(name, sizeof name, "step-%0*ld.png", width < 4 ? 4 : width, step);
    return options.out + "/" + name;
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

bool capture(const std::string &path, const CaptureOptions &options, std::string &error) {
    std::vector<unsigned char> pixels;
    drawFrame();
    if (!readPicture(options, pixels, error)) {
        return false;
    }
    int channels = pictureChannels(options.background);
    return path == "-"
               ? writePngToStandardOutput(options.width, options.height, channels, pixels, error)
               : writePng(path, options.width, options.height, channels, pixels, error);
}

// The steps of --steps A:B:S, in order.
std::vector<long> sequenceSteps(const CaptureOptions &options) {
    std::vector<long> steps;
    for (long step = options.firstStep; step <= options.lastStep; step += options.stepStride) {
        steps.push_back(step);
        if (options.lastStep - step < options.stepStride) {
            break;
        }
    }
    return steps;
}

// The files the run will write, for checking before any rendering.
std::vector<std::string> targetsOf(const CaptureOptions &options) {
    std::vector<std::string> targets;
    if (options.mode == CaptureMode::sequence) {
        for (long step : sequenceSteps(options)) {
            targets.push_back(sequenceName(options, step));
        }
    } else if (options.out != "-") {
        targets.push_back(options.out);
    }
    return targets;
}

// The benchmark's floor: every frame rendered and read back, none encoded or
// written. Not an option of the tool; the benchmark sets it in the environment.
bool renderOnly() {
    const char *value = std::getenv("LOGO_CAPTURE_RENDER_ONLY");
    return value != nullptr && std::string(value) == "1";
}

// The processes that draw a run's frames: the machine's share, or the count
// in LOGO_CAPTURE_PROCESSES (1 to 8), which the tests and the benchmark set to
// compare one process with several on any machine. Not an option of the tool.
int drawingProcesses(const CaptureOptions &options) {
    const char *value = std::getenv("LOGO_CAPTURE_PROCESSES");
    if (value != nullptr && value[0] >= '1' && value[0] <= '8' && value[1] == '\0') {
        return value[0] - '0';
    }
    return renderProcessCount(options.width, options.height, usableCores());
}

// Fetches the read-back started in slot into rgba as the pictures store it:
// straight (not premultiplied) colour where the alpha channel is kept.
bool fetchPicture(int slot, unsigned char *rgba, bool alpha, std::string &error) {
    if (!finishOffscreenRead(slot, rgba, error)) {
        return false;
    }
    if (alpha) {
        unpremultiplyAlpha(rgba, offscreenPictureBytes());
    }
    return true;
}

bool fetchFrame(int slot, Frame &frame, std::string &error) {
    frame.rowsFromTop = offscreenRowsFromTop();
    return fetchPicture(slot, frame.rgba.data(), frame.alpha, error);
}

// Draws the steps in order. Each frame's read-back starts right after it is
// queued, and only then is the frame before handed to deliver, which fetches
// it from its slot: drawing one frame overlaps reading the one before.
bool drawSteps(const std::vector<long> &steps,
               const std::function<bool(std::size_t index, int slot)> &deliver,
               std::string &error) {
    long at = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        stepFlight(steps[i] - at);
        at = steps[i];
        queueFrame();
        if (!startOffscreenRead(static_cast<int>(i % offscreenReadSlots), error)) {
            return false;
        }
        if (i > 0 && !deliver(i - 1, static_cast<int>((i - 1) % offscreenReadSlots))) {
            return false;
        }
    }
    std::size_t last = steps.size() - 1;
    return steps.empty() || deliver(last, static_cast<int>(last % offscreenReadSlots));
}

// Steps index, index + count, index + 2 count, ...: one drawing process's share.
std::vector<long> shareOf(const std::vector<long> &steps, int index, int count) {
    std::vector<long> share;
    for (std::size_t i = static_cast<std::size_t>(index); i < steps.size();
         i += static_cast<std::size_t>(count)) {
        share.push_back(steps[i]);
    }
    return share;
}

// The frames a run draws, in output order, and the processes drawing them.
struct Drawing {
    std::vector<long> steps;
    int processes = 1;  // this one and its helpers
    RenderHelpers helpers;
};

// Renders the frames into the pipeline in order: this process draws every
// processes-th frame from the first, and after each of its own takes the
// frames its helpers drew for the places up to its next.
bool renderFrames(FramePipeline &pipeline, Drawing &drawing, std::string &error) {
    const std::vector<long> &steps = drawing.steps;
    std::size_t count = static_cast<std::size_t>(drawing.processes);
    std::vector<long> own = shareOf(steps, 0, drawing.processes);
    auto takeHelpersFrames = [&](std::size_t from) {
        for (std::size_t at = from; at < from + count - 1 && at < steps.size(); ++at) {
            std::shared_ptr<Frame> frame = pipeline.acquire();
            frame->step = steps[at];
            frame->rowsFromTop = offscreenRowsFromTop();
            if (!drawing.helpers.take(static_cast<int>(at % count), frame->rgba.data(), error) ||
                !pipeline.submit(std::move(frame))) {
                return false;
            }
        }
        return true;
    };
    return drawSteps(
        own,
        [&](std::size_t index, int slot) {
            std::shared_ptr<Frame> frame = pipeline.acquire();
            frame->step = own[index];
            return fetchFrame(slot, *frame, error) && pipeline.submit(std::move(frame)) &&
                   takeHelpersFrames(index * count + 1);
        },
        error);
}

// Runs the frames through the sink; false with the first error of either side.
bool runPipeline(FrameSink &sink, const CaptureOptions &options, Drawing &drawing,
                 std::string &error) {
    bool alpha = pictureChannels(options.background) == 4;
    FramePipeline pipeline(sink, options.width, options.height, alpha, defaultWorkerCount(),
                           !renderOnly());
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

// Every frame is written under a temporary name first; the set takes the
// place of the targets only when all are written, so a failed run leaves an
// earlier sequence as it was.
bool captureSequence(const CaptureOptions &options, Drawing &drawing, std::string &error) {
    PngSequenceSink sink([&options](long step) { return sequenceName(options, step); });
    if (!runPipeline(sink, options, drawing, error)) {
        sink.discard();
        return false;
    }
    return sink.commit(error);
}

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
        if (!startOffscreenRead(0, error) || !fetchFrame(0, sample, error)) {
            return false;
        }
        samples.push_back(std::move(sample));
    }
    return true;
}

// The whole flight through an animation's sink (GIF, WebP or video): the file is
// made under a temporary name and takes its own only once every frame is in.
template <typename AnimationSink>
bool writeFlight(AnimationSink &sink, const CaptureOptions &options, Drawing &drawing,
                 std::string &error) {
    if (!renderOnly() && !sink.open(options.out, options.width, options.height, error)) {
        return false;
    }
    if (!runPipeline(sink, options, drawing, error)) {
        sink.discard();
        return false;
    }
    return renderOnly() || sink.finish(error);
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
        return writeFlight(sink, options, drawing, error);
    }
    if (options.format == AnimationFormat::mp4 || options.format == AnimationFormat::webm) {
        VideoSink sink(options.format == AnimationFormat::mp4 ? VideoCodec::h264 : VideoCodec::vp9,
                       options.quality < 0 ? 70 : options.quality,
                       options.effort >= 0 ? options.effort : 5);
        return writeFlight(sink, options, drawing, error);
    }
    GifPalette palette;
    // Choosing the colours is part of encoding, which the render-only floor
    // leaves out.
    if (!renderOnly()) {
        std::vector<Frame> samples;
        if (!drawPaletteSamples(options, samples, error)) {
            return false;
        }
        std::vector<ImageView> views;
        views.reserve(samples.size());
        for (const Frame &sample : samples) {
            views.push_back(sample.view());
        }
        if (!fitGifPalette(views, palette, error)) {
            return false;
        }
    }
    GifFlightSink sink(palette, flightSteps + 1, options.dither);
    return writeFlight(sink, options, drawing, error);
}

// The scene as the window starts it, on the chosen background and after the
// asked-for presses of space; false when the context refuses it.
bool setUpScene(const CaptureOptions &options, std::string &error) {
    clearGlErrors();
    startScene(options.width, options.height);
    applyBackground(options.background, options.backgroundColour);
    pressSpace(options.restarts);
    return sceneSetUpAccepted(error);
}

// A helper's whole run: a context, target and scene of its own, set up as
// this process sets up its own, then its share of the frames.
bool drawHelpersShare(const CaptureOptions &options, const Drawing &drawing, int index,
                      HelperLink &link) {
    std::string error;
    bool ok = false;
    try {
        bool alpha = pictureChannels(options.background) == 4;
        std::vector<long> share = shareOf(drawing.steps, index, drawing.processes);
        auto deliver = [&](std::size_t, int slot) {
            unsigned char *buffer = link.nextBuffer();
            return buffer != nullptr && fetchPicture(slot, buffer, alpha, error) &&
                   link.frameReady();
        };
        ok = openSurfacelessContext(error) &&
             openOffscreenTarget(options.width, options.height, error) == TargetOpening::opened &&
             setUpScene(options, error) && drawSteps(share, deliver, error);
    } catch (const std::bad_alloc &) {
        error = "not enough memory for pictures of " + std::to_string(options.width) + "x" +
                std::to_string(options.height);
    }
    // With no reason, the tool has gone and there is no one to tell.
    if (!ok && !error.empty()) {
        link.sendFailure(error);
    }
    return ok;
}

// The frames of a sequence or an animation and the helpers that draw their
// share, forked before this process opens its own context.
bool startDrawing(const CaptureOptions &options, Drawing &drawing, std::string &error) {
    if (options.mode == CaptureMode::sequence) {
        drawing.steps = sequenceSteps(options);
    } else {
        for (long step = 0; step <= flightSteps; ++step) {
            drawing.steps.push_back(step);
        }
    }
    drawing.processes = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(drawingProcesses(options)), drawing.steps.size()));
    // The encoding threads and their writer run beside this process's context.
    if (!checkDriverLimits(drawing.processes, defaultWorkerCount() + 1, error)) {
        return false;
    }
    std::size_t pictureBytes =
        static_cast<std::size_t>(options.width) * static_cast<std::size_t>(options.height) * 4;
    return drawing.helpers.start(
        drawing.processes, pictureBytes,
        [&](int index, HelperLink &link) {
            return drawHelpersShare(options, drawing, index, link);
        },
        error);
}

// Everything after the command line: checks, the context, the scene and the
// pictures. Returns the exit status.
int runCapture(const CaptureOptions &options) {
    std::string error;
    if (options.mode == CaptureMode::sequence && !isDirectory(options.out)) {
        return fail(2,
                    "--out for --steps must name an existing directory, not '" + options.out + "'");
    }
    if (options.out == "-" && standardOutputIsTerminal()) {
        return fail(1, "standard output is a terminal, which takes no PNG picture; "
                       "send it to a file or a pipe");
    }
    if (!checkTargets(targetsOf(options), error)) {
        return fail(1, error);
    }
    Drawing drawing;
    bool manyFrames =
        options.mode == CaptureMode::sequence || options.mode == CaptureMode::animation;
    if (manyFrames ? !startDrawing(options, drawing, error) : !checkDriverLimits(1, 0, error)) {
        return fail(1, error);
    }
    if (!openSurfacelessContext(error)) {
        return fail(1, error);
    }
    TargetOpening opening = openOffscreenTarget(options.width, options.height, error);
    if (opening != TargetOpening::opened) {
        return fail(opening == TargetOpening::sizeRefused ? 2 : 1, error);
    }
    if (options.verbose) {
        noteWhatTheStackGrants();
    }
    if (!setUpScene(options, error)) {
        return fail(1, error);
    }
    bool ok = false;
    switch (options.mode) {
        case CaptureMode::single:
            stepFlight(options.step);
            ok = capture(options.out, options, error);
            break;
        case CaptureMode::sequence: ok = captureSequence(options, drawing, error); break;
        case CaptureMode::animation: ok = captureAnimation(options, drawing, error); break;
        case CaptureMode::check: break;
    }
    return ok ? 0 : fail(1, error);
}

}  // namespace

int main(int argc, char **argv) {
    CaptureOptions options;
    std::string error;
    ParseResult parsed = parseOptions(argc, argv, options, error);
    if (parsed == ParseResult::help) {
        return printText(usageText());
    }
    if (parsed == ParseResult::version) {
        return printVersion(options);
    }
    if (parsed == ParseResult::usageError) {
        return fail(2, error);
    }
    installCleanupHandlers(clearProgressLine);
    try {
        if (options.mode == CaptureMode::check) {
            // The exit status is the verdict's: once the line is out and the
            // difference picture in its place, nothing is left to clean up, and a
            // driver that crashes in its exit handlers (zink on lavapipe, closing
            // freeglut's display) must not turn the verdict into a crash.
            int status = checkDriverLimits(1, 0, error) ? runStackCheck(options) : fail(1, error);
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(status);
        }
        return runCapture(options);
    } catch (const std::bad_alloc &) {
        // The pictures' buffers are as large as the size asked for.
        removeTemporaries();
        return fail(1, "not enough memory for pictures of " + std::to_string(options.width) + "x" +
                           std::to_string(options.height));
    } catch (const std::system_error &refused) {
        // A thread the system would not start, under a process limit.
        removeTemporaries();
        return fail(1, std::string("cannot start a thread: ") + refused.code().message());
    }
}
