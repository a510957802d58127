// The check draws exactly what the tool's default picture is (the program's
// start-up, the whole flight's idle steps, one display) at the reference's
// size on each path in turn, offscreen first, reads the samples per pixel the
// stack granted to pick the reference of that kind, and judges each path.
// Each path draws the same frames from the program's start state.
//
// Standard output carries the verdict alone: while GL runs, descriptor 1 is
// standard error, so a driver's own lines cannot come after the verdict or
// be taken for it. Every way the check ends once it has started, freeglut's
// fatal errors included, prints one line there.
#include "stack_check.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/context_check.h"
#include "app/scatter.h"
#include "cli/check_pieces.h"
#include "cli/check_report.h"
#include "cli/difference_picture.h"
#include "encode/picture_compare.h"
#include "messages.h"
#include "opengl.h"
#include "output/png_files.h"
#include "output/standard_output.h"
#include "reference_pictures.h"
#include "render/check_window.h"
#include "render/egl_context.h"
#include "render/frame_stepper.h"
#include "render/gl_errors.h"
#include "render/offscreen_target.h"

namespace {

// The reference pictures' size: the program's window.
const int checkWidth = defaultWidth;
const int checkHeight = defaultHeight;

// A frame the check draws: after this many presses of space, this many idle
// steps into the flight. The frames were chosen by measurement so that every
// block of the frame, missing or drawn as lines, and every turn and scatter
// of the flight show (docs/drivers.md). The reference pictures hold one row
// per frame, in this order (tests/drivers/make_references.py reads the table).
struct CheckFrame {
    long restarts;
    long steps;
    const char *name;
};

const CheckFrame checkFrames[] = {
    {0, 0, "the scatter"},
    {0, 70, "step 70"},
    {0, 100, "step 100"},
    {0, 237, "the assembled logo"},
    {1, 60, "step 60 after a press of space"},
    {2, 90, "step 90 after two presses"},
};
const std::size_t frameCount = sizeof checkFrames / sizeof checkFrames[0];

// One frame's render, the reference's range for it and the verdict of each pixel.
struct FramePictures {
    std::vector<unsigned char> render;
    std::vector<unsigned char> low;
    std::vector<unsigned char> high;
    std::vector<unsigned char> verdicts;
};
using PathPictures = std::vector<FramePictures>;

// Where the current framebuffer's samples lie, where GL says: "(-2,-6) (6,-2)
// ..." in sixteenths of a pixel from its centre; empty where it does not.
std::string samplePositions(int samples) {
    auto getMultisample = reinterpret_cast<void (*)(GLenum, GLuint, GLfloat *)>(
        dlsym(RTLD_DEFAULT, "glGetMultisamplefv"));
    if (samples < 2 || getMultisample == nullptr) {
        return std::string();
    }
    clearGlErrors();
    std::string text;
    for (int sample = 0; sample < samples; ++sample) {
        GLfloat position[2] = {0.5f, 0.5f};
        getMultisample(GL_SAMPLE_POSITION, static_cast<GLuint>(sample), position);
        auto sixteenths = [](GLfloat value) {
            return std::to_string(static_cast<int>(std::lround(value * 16.0f - 8.0f)));
        };
        text += (sample > 0 ? " (" : "(") + sixteenths(position[0]) + "," +
                sixteenths(position[1]) + ")";
    }
    return takeGlError() == nullptr ? text : std::string();
}

// Moves the flight on to the frame: presses of space start a new flight, and
// the frames come in order.
void stepTo(const CheckFrame &frame, long &restarts, long &steps) {
    if (frame.restarts > restarts) {
        pressSpace(frame.restarts - restarts);
        restarts = frame.restarts;
        steps = 0;
    }
    stepFlight(frame.steps - steps);
    steps = frame.steps;
}

// The program's scene as it starts: each path draws the same flight from
// its first scatter, whatever the path before it left.
struct SceneStart {
    std::uint32_t random = randomState;
    float explosion = ::explosion;
    float rate = explosionRate;
};
const SceneStart sceneStart;

// Draws each frame in the current context and reads it back as the path
// shows it; false with the reason.
bool drawAndRead(bool window, PathCheck &check, PathPictures &pictures, std::string &error) {
    randomState = sceneStart.random;
    explosion = sceneStart.explosion;
    explosionRate = sceneStart.rate;
    clearGlErrors();
    startScene(checkWidth, checkHeight);
    // A context without fixed-function GL (core only) refuses the program's
    // set-up and would draw nothing at all.
    if (!sceneSetUpAccepted(error)) {
        return false;
    }
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    check.stack = stackName(contextText(GL_RENDERER), contextText(GL_VERSION), samples);
    check.stack.positions = samplePositions(samples);
    pictures.assign(frameCount, FramePictures());
    std::vector<FrameRange> ranges;
    if (!readFrameRanges(samples, checkWidth, checkHeight, frameCount, ranges, error)) {
        return false;
    }
    for (std::size_t frame = 0; frame < frameCount; ++frame) {
        pictures[frame].low = std::move(ranges[frame].low);
        pictures[frame].high = std::move(ranges[frame].high);
    }
    std::vector<std::vector<unsigned char>> pieces =
        readPieceMap(checkWidth, checkHeight, frameCount);
    long restarts = 0;
    long steps = 0;
    check.frames.clear();
    for (std::size_t index = 0; index < frameCount; ++index) {
        const CheckFrame &frame = checkFrames[index];
        FramePictures &picture = pictures[index];
        stepTo(frame, restarts, steps);
        drawFrame();
        if (window) {
            presentWindowPicture();
        }
        bool read = window ? readWindowPicture(checkWidth, checkHeight, picture.render, error)
                           : readOffscreenPicture(picture.render, 3, error);
        if (!read) {
            return false;
        }
        FrameCheck result;
        result.name = frame.name;
        result.difference = comparePictures(picture.render, picture.low, picture.high, checkWidth,
                                            checkHeight, &picture.verdicts);
        if (!result.difference.matches && !pieces.empty()) {
            result.piece = mostOffPiece(picture.verdicts, pieces[index], checkWidth, checkHeight);
        }
        check.frames.push_back(result);
    }
    check.checked = true;
    return true;
}

bool checkOffscreen(PathCheck &check, PathPictures &pictures, std::string &error) {
    // An OpenGL too old for framebuffer objects (no 3.0 context, or none in
    // it) can still draw the window the demo draws.
    bool tooOld = false;
    bool opened = openSurfacelessContext(error, &tooOld);
    TargetOpening opening =
        opened ? openOffscreenTarget(checkWidth, checkHeight, error) : TargetOpening::failed;
    if (opened && opening != TargetOpening::opened) {
        opened = false;
        tooOld = opening != TargetOpening::sizeRefused;
    }
    if (!opened) {
        if (tooOld) {
            error += "; the offscreen path cannot run here, and `logo-capture --check --window` "
                     "checks the window path alone";
        }
        return false;
    }
    bool drawn = drawAndRead(false, check, pictures, error);
    leaveOffscreenTarget();
    releaseSurfacelessContext();
    return drawn;
}

bool checkWindow(PathCheck &check, PathPictures &pictures, std::string &error) {
    return openCheckWindow(checkWidth, checkHeight, error) && windowChannelsFull(error) &&
           drawAndRead(true, check, pictures, error);
}

// The check under way, for the verdict of a run that freeglut would end.
struct CheckRun {
    const CaptureOptions *options = nullptr;
    std::vector<PathCheck> paths;
    std::vector<PathPictures> pictures;
    int verdictOutput = -1;  // standard output as the caller gave it
};
CheckRun *activeRun = nullptr;

// Writes the difference picture of the paths checked; returns what the
// verdict line adds when it could not be written, nothing when it was.
std::string writeDifference(const std::string &path, const std::vector<PathCheck> &paths,
                            const std::vector<PathPictures> &pictures) {
    // The frames that differ; where none does, every frame.
    bool anyDiffers = !checkMatches(paths);
    std::vector<DifferenceRow> rows;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].checked) {
            continue;
        }
        for (std::size_t frame = 0; frame < paths[i].frames.size(); ++frame) {
            const FrameCheck &check = paths[i].frames[frame];
            if (anyDiffers && check.difference.matches) {
                continue;
            }
            const FramePictures &picture = pictures[i][frame];
            DifferenceRow row;
            row.path = paths[i].name + ", " + check.name;
            row.render = &picture.render;
            row.low = &picture.low;
            row.high = &picture.high;
            row.verdicts = picture.verdicts;
            row.difference = check.difference;
            rows.push_back(std::move(row));
        }
    }
    int width = 0;
    int height = 0;
    std::vector<unsigned char> picture =
        differencePicture(rows, checkWidth, checkHeight, width, height);
    std::string error;
    if (!writePng(path, width, height, 3, picture, error)) {
        return "; no difference picture: " + error;
    }
    return std::string();
}

// Prints line as the last one on the caller's standard output; false with
// the reason when it could not be written.
bool printLast(CheckRun &run, const std::string &line, std::string &error) {
    std::fflush(stdout);
    if (run.verdictOutput >= 0) {
        dup2(run.verdictOutput, STDOUT_FILENO);
    }
    std::string printed = escapeControls(line) + "\n";
    return run.options->quiet ||
           writeStandardOutput(printed.data(), printed.size(), "the verdict", error);
}

// Nothing could be checked: the reason on standard error, and one line
// saying so on standard output.
int cannotCheck(CheckRun &run, const std::string &why) {
    reportLine(why);
    std::string error;
    if (!printLast(run, "cannot check: " + why, error)) {
        reportLine(error);
    }
    return 1;
}

// The verdict of the paths checked, with the difference picture; the exit status.
int finishCheck(CheckRun &run) {
    bool matches = checkMatches(run.paths);
    const CaptureOptions &options = *run.options;
    std::string diffPath = options.out.empty() && !matches ? "logo-check-diff.png" : options.out;
    std::string failure =
        diffPath.empty() ? std::string() : writeDifference(diffPath, run.paths, run.pictures);
    std::string line =
        checkVerdict(run.paths, failure.empty() ? diffPath : std::string()) + failure;
    std::string error;
    if (!printLast(run, line, error)) {
        reportLine(error);
        return 1;
    }
    return matches ? 0 : 1;
}

// Where freeglut gives up on the window: that path was not checked, and
// the verdict is of the others.
[[noreturn]] void windowGivenUp(const std::string &why) {
    CheckRun &run = *activeRun;
    PathCheck &window = run.paths.back();
    window.checked = false;
    window.notChecked = why;
    int status = run.options->window ? cannotCheck(run, why) : finishCheck(run);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

}  // namespace

int runStackCheck(const CaptureOptions &options) {
    // --window alone checks the window path, as the demo draws; plain --check
    // checks offscreen and, with a display, the window too.
    CheckRun run;
    run.options = &options;
    run.paths.resize(options.window ? 1 : 2);
    run.pictures.resize(run.paths.size());
    run.paths.back().name = "window";
    activeRun = &run;
    onWindowFailure(windowGivenUp);
    std::fflush(stdout);
    run.verdictOutput = dup(STDOUT_FILENO);
    if (run.verdictOutput >= 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    std::string error;
    if (options.window) {
        if (!checkWindow(run.paths[0], run.pictures[0], error)) {
            return cannotCheck(run, error);
        }
        return finishCheck(run);
    }
    run.paths[0].name = "offscreen";
    if (!checkOffscreen(run.paths[0], run.pictures[0], error)) {
        return cannotCheck(run, error);
    }
    PathCheck &window = run.paths[1];
    if (windowDisplayOpens(window.notChecked) && !checkWindow(window, run.pictures[1], error)) {
        window.checked = false;
        window.notChecked = error;
    }
    return finishCheck(run);
}
