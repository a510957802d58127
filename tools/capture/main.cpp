// logo-capture: renders the program's scene offscreen with the program's own
// start-up, animation step, scatter and drawing, and writes it as one PNG, a
// numbered PNG sequence or an animated GIF; or, with --check, judges the GL
// stack against the reference picture. Run by users, scripts and tests.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/animation.h"
#include "atomic_file.h"
#include "background.h"
#include "egl_context.h"
#include "frame_stepper.h"
#include "gif_writer.h"
#include "gl_errors.h"
#include "messages.h"
#include "offscreen_target.h"
#include "opengl.h"
#include "options.h"
#include "png_writer.h"
#include "run_files.h"
#include "stack_check.h"

namespace {

// 50 frames a second, the fastest rate GIF viewers honour; the assembled logo
// is held before the loop starts over.
const int frameDelay = 2;
const int finalDelay = 150;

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
        text += std::string("GL renderer: ") +
                reinterpret_cast<const char *>(glGetString(GL_RENDERER)) + "\n";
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

// One picture of a sequence, written whole under a temporary name.
bool writeSequenceFrame(const CaptureOptions &options, long step,
                        const std::vector<unsigned char> &pixels, AtomicFile &frame,
                        std::string &error) {
    std::vector<unsigned char> encoded;
    std::string reason;
    if (!encodePng(options.width, options.height, pictureChannels(options), pixels, encoded,
                   reason)) {
        error = "cannot make a PNG picture: " + reason;
        return false;
    }
    return openAtomicFile(sequenceName(options, step), frame, error) &&
           writeAtomicFile(frame, encoded.data(), encoded.size(), error) &&
           finishAtomicFile(frame, error);
}

// Every frame is written under a temporary name first; the set takes the
// place of the targets only when all are written, so a failed run leaves an
// earlier sequence as it was.
bool captureSequence(const CaptureOptions &options, std::string &error) {
    std::vector<AtomicFile> frames;
    std::vector<unsigned char> pixels;
    long at = 0;
    for (long step : sequenceSteps(options)) {
        stepFlight(step - at);
        at = step;
        drawFrame();
        frames.emplace_back();
        if (!readPicture(options, pixels, error) ||
            !writeSequenceFrame(options, step, pixels, frames.back(), error)) {
            for (AtomicFile &frame : frames) {
                discardAtomicFile(frame);
            }
            return false;
        }
    }
    return commitAtomicFiles(frames, error);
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

bool captureAnimation(const CaptureOptions &options, std::string &error) {
    GifAnimation animation;
    if (!openGifAnimation(options.out, options.width, options.height,
                          options.background == BackgroundKind::transparent, animation, error)) {
        return false;
    }
    std::vector<unsigned char> pixels;
    for (long step = 0; step <= flightSteps; ++step) {
        stepFlight(step == 0 ? 0 : 1);
        drawFrame();
        if (!readPicture(options, pixels, error) ||
            !addGifFrame(animation, pixels, step == flightSteps ? finalDelay : frameDelay, error)) {
            discardGifAnimation(animation);
            return false;
        }
    }
    return finishGifAnimation(animation, error);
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
                        failure + "); it is OpenGL " +
                        reinterpret_cast<const char *>(glGetString(GL_VERSION)));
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
