// logo-capture: renders the program's scene offscreen with the program's own
// start-up, animation step, scatter and drawing, and writes it as one PNG, a
// numbered PNG sequence or an animated GIF or WebP; or, with --check, judges
// the GL stack against the reference picture. Run by users, scripts and tests.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/context_check.h"
#include "atomic_file.h"
#include "background.h"
#include "egl_context.h"
#include "frame_pipeline.h"
#include "frame_stepper.h"
#include "gif_writer.h"
#include "gl_errors.h"
#include "messages.h"
#include "offscreen_target.h"
#include "opengl.h"
#include "options.h"
#include "png_writer.h"
#include "progress.h"
#include "run_files.h"
#include "stack_check.h"
#include "webp_writer.h"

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
    if (offscreenOrientation() == nullptr) {
        reportLine("the OpenGL stack has neither GL_MESA_framebuffer_flip_y nor "
                   "GL_ARB_clip_control, so edges may lie a sample apart from the window's");
    }
}

// --help and --version: text on standard output, which may be full or closed.
int printText(const std::string &text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return fail(1, std::string("cannot write to standard output: ") + std::strerror(errno));
    }
    return 0;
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
    int channels = pictureChannels(options);
    if (!readOffscreenPicture(pixels, channels, error)) {
        return false;
    }
    if (channels == 4) {
        unpremultiplyAlpha(pixels);
    }
    return true;
}

bool capture(const std::string &path, const CaptureOptions &options, std::string &error) {
    std::vector<unsigned char> pixels;
    drawFrame();
    if (!readPicture(options, pixels, error)) {
        return false;
    }
    int channels = pictureChannels(options);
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

// Fetches the read-back started in slot into frame as the pictures store it:
// the rows' order noted, and straight (not premultiplied) colour where the
// alpha channel is kept.
bool fetchFrame(int slot, Frame &frame, std::string &error) {
    frame.rowsFromTop = offscreenRowsFromTop();
    if (!finishOffscreenRead(slot, frame.rgba.data(), error)) {
        return false;
    }
    if (frame.alpha) {
        unpremultiplyAlpha(frame.rgba);
    }
    return true;
}

// Renders steps first, first + stride, ... up to last into the pipeline. Each
// frame's read-back is started right after it is drawn and fetched only once
// the next frame is queued, so reading and drawing overlap.
bool renderFrames(FramePipeline &pipeline, long first, long last, long stride, std::string &error) {
    long at = 0;
    long drawn = 0;  // frames drawn so far; frame k reads into slot k % slots
    long pendingStep = 0;
    auto fetchPrevious = [&]() {
        std::shared_ptr<Frame> frame = pipeline.acquire();
        frame->step = pendingStep;
        return fetchFrame(static_cast<int>((drawn - 1) % offscreenReadSlots), *frame, error) &&
               pipeline.submit(std::move(frame));
    };
    for (long step = first;; step += stride) {
        stepFlight(step - at);
        at = step;
        queueFrame();
        if (drawn > 0 && !fetchPrevious()) {
            return false;
        }
        if (!startOffscreenRead(static_cast<int>(drawn % offscreenReadSlots), error)) {
            return false;
        }
        ++drawn;
        pendingStep = step;
        if (last - step < stride) {
            break;
        }
    }
    return fetchPrevious();
}

// Runs the frames through the sink; false with the first error of either side.
bool runPipeline(FrameSink &sink, const CaptureOptions &options, long first, long last, long stride,
                 std::string &error) {
    bool alpha = pictureChannels(options) == 4;
    FramePipeline pipeline(sink, options.width, options.height, alpha, defaultWorkerCount(),
                           !renderOnly());
    startProgress((last - first) / stride + 1, !options.quiet);
    pipeline.frameDone = [](long) { frameDone(); };
    bool rendered = renderFrames(pipeline, first, last, stride, error);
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
bool captureSequence(const CaptureOptions &options, std::string &error) {
    PngSequenceSink sink([&options](long step) { return sequenceName(options, step); });
    if (!runPipeline(sink, options, options.firstStep, options.lastStep, options.stepStride,
                     error)) {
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
        sample.alpha = pictureChannels(options) == 4;
        sample.rgba.resize(offscreenPictureBytes());
        drawAhead(step);
        if (!startOffscreenRead(0, error) || !fetchFrame(0, sample, error)) {
            return false;
        }
        samples.push_back(std::move(sample));
    }
    return true;
}

// The whole flight through an animation's sink (GIF or WebP): the file is
// made under a temporary name and takes its own only once every frame is in.
template <typename AnimationSink>
bool writeFlight(AnimationSink &sink, const CaptureOptions &options, std::string &error) {
    if (!renderOnly() && !sink.open(options.out, options.width, options.height, error)) {
        return false;
    }
    if (!runPipeline(sink, options, 0, flightSteps, 1, error)) {
        sink.discard();
        return false;
    }
    return renderOnly() || sink.finish(error);
}

bool captureWebp(const CaptureOptions &options, std::string &error) {
    WebpSink sink(options.quality, flightSteps + 1);
    return writeFlight(sink, options, error);
}

bool captureAnimation(const CaptureOptions &options, std::string &error) {
    if (options.webp) {
        return captureWebp(options, error);
    }
    GifPalette palette;
    // Choosing the colours is part of encoding, which the render-only floor
    // leaves out.
    if (!renderOnly()) {
        std::vector<Frame> samples;
        if (!drawPaletteSamples(options, samples, error)) {
            return false;
        }
        if (!fitGifPalette(samples, palette, error)) {
            return false;
        }
    }
    GifSink sink(palette, flightSteps + 1);
    return writeFlight(sink, options, error);
}

// Everything after the command line: checks, the context, the scene and the
// pictures. Returns the exit status.
int runCapture(const CaptureOptions &options) {
    std::string error;
    if (options.mode == CaptureMode::sequence && !isDirectory(options.out)) {
        return fail(2,
                    "--out for --steps must name an existing directory, not '" + options.out + "'");
    }
    if (!checkTargets(targetsOf(options), error) || !openSurfacelessContext(error)) {
        return fail(1, error);
    }
    bool sizeRefused = false;
    if (!openOffscreenTarget(options.width, options.height, sizeRefused, error)) {
        return fail(sizeRefused ? 2 : 1, error);
    }
    if (options.verbose) {
        noteWhatTheStackGrants();
    }
    clearGlErrors();
    startScene(options.width, options.height);
    applyBackground(options);
    pressSpace(options.restarts);
    if (const char *failure = takeGlError()) {
        return fail(1,
                    std::string("the OpenGL context refuses the scene's fixed-function set-up (") +
                        failure + "); it is OpenGL " + contextText(GL_VERSION));
    }
    bool ok = false;
    switch (options.mode) {
        case CaptureMode::single:
            stepFlight(options.step);
            ok = capture(options.out, options, error);
            break;
        case CaptureMode::sequence: ok = captureSequence(options, error); break;
        case CaptureMode::animation: ok = captureAnimation(options, error); break;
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
    installCleanupHandlers();
    if (options.mode == CaptureMode::check) {
        return runStackCheck(options);
    }
    try {
        return runCapture(options);
    } catch (const std::bad_alloc &) {
        // The pictures' buffers are as large as the size asked for.
        removeTemporaries();
        return fail(1, "not enough memory for pictures of " + std::to_string(options.width) + "x" +
                           std::to_string(options.height));
    }
}
