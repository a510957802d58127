// logo-capture: renders the program's scene offscreen with the program's own
// start-up, animation step, scatter and drawing, and writes it as one PNG, a
// numbered PNG sequence or an animated GIF. Run by scripts and tests.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "egl_context.h"
#include "frame_stepper.h"
#include "gif_writer.h"
#include "offscreen_target.h"
#include "options.h"
#include "png_writer.h"

namespace {

// The flight's last step: from here on the logo is assembled.
const long flightSteps = 237;
// 50 frames a second, the fastest rate GIF viewers honour; the assembled logo
// is held before the loop starts over.
const int frameDelay = 2;
const int finalDelay = 150;

int fail(int status, const std::string &message) {
    std::fprintf(stderr, "logo-capture: %s\n", message.c_str());
    return status;
}

bool isDirectory(const std::string &path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string sequenceName(const std::string &directory, long step) {
    char name[32];
    std::snprintf(name, sizeof name, "step-%04ld.png", step);
    return directory + "/" + name;
}

bool capture(const std::string &path, const CaptureOptions &options, std::string &error) {
    std::vector<unsigned char> rgb;
    drawFrame();
    return readOffscreenPicture(rgb, error) &&
           writePng(path, options.width, options.height, rgb, error);
}

bool captureSequence(const CaptureOptions &options, std::string &error) {
    std::vector<std::string> written;
    long at = 0;
    for (long step = options.firstStep; step <= options.lastStep; step += options.stepStride) {
        stepFlight(step - at);
        at = step;
        std::string path = sequenceName(options.out, step);
        if (!capture(path, options, error)) {
            // All or nothing: a broken sequence is no sequence.
            for (const std::string &done : written) {
                unlink(done.c_str());
            }
            return false;
        }
        written.push_back(path);
        if (options.lastStep - step < options.stepStride) {
            break;
        }
    }
    return true;
}

bool captureAnimation(const CaptureOptions &options, std::string &error) {
    GifAnimation animation;
    if (!openGifAnimation(options.out, options.width, options.height, animation, error)) {
        return false;
    }
    std::vector<unsigned char> rgb;
    for (long step = 0; step <= flightSteps; ++step) {
        stepFlight(step == 0 ? 0 : 1);
        drawFrame();
        if (!readOffscreenPicture(rgb, error) ||
            !addGifFrame(animation, rgb, step == flightSteps ? finalDelay : frameDelay, error)) {
            discardGifAnimation(animation);
            return false;
        }
    }
    return finishGifAnimation(animation, error);
}

}  // namespace

int main(int argc, char **argv) {
    CaptureOptions options;
    std::string error;
    ParseResult parsed = parseOptions(argc, argv, options, error);
    if (parsed == ParseResult::help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (parsed == ParseResult::usageError) {
        return fail(2, error);
    }
    if (options.mode == CaptureMode::sequence && !isDirectory(options.out)) {
        return fail(2,
                    "--out for --steps must name an existing directory, not '" + options.out + "'");
    }
    if (!openSurfacelessContext(error)) {
        return fail(1, error);
    }
    bool sizeRefused = false;
    if (!openOffscreenTarget(options.width, options.height, sizeRefused, error)) {
        return fail(sizeRefused ? 2 : 1, error);
    }
    startScene(options.width, options.height);
    pressSpace(options.restarts);
    bool ok = false;
    switch (options.mode) {
        case CaptureMode::single:
            stepFlight(options.step);
            ok = capture(options.out, options, error);
            break;
        case CaptureMode::sequence: ok = captureSequence(options, error); break;
        case CaptureMode::animation: ok = captureAnimation(options, error); break;
    }
    return ok ? 0 : fail(1, error);
}
