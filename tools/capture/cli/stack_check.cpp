// The check draws exactly what the tool's default picture is (the program's
// start-up, the whole flight's idle steps, one display) at the reference's
// size on each path in turn, offscreen first, reads the samples per pixel the
// stack granted to pick the reference of that kind, and judges each path.
// The scene's globals are set up anew for the second path: the flight has
// ended, so it draws the same assembled logo.
//
// Standard output carries the verdict alone: while GL runs, descriptor 1 is
// standard error, so a driver's own lines cannot come after the verdict or
// be taken for it. Every way the check ends once it has started, freeglut's
// fatal errors included, prints one line there.
#include "stack_check.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/context_check.h"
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

// One path's render and the reference of its kind.
struct PathPictures {
    std::vector<unsigned char> render;
    std::vector<unsigned char> reference;
    std::vector<unsigned char> verdicts;
};

bool readReference(int samples, std::vector<unsigned char> &reference, std::string &error) {
    std::string path;
    int width = 0;
    int height = 0;
    if (!findReference(samples, path, error) ||
        !readPng(path, 3, width, height, reference, error)) {
        return false;
    }
    if (width != checkWidth || height != checkHeight) {
        error = "the reference picture " + path + " is " + std::to_string(width) + "x" +
                std::to_string(height) + ", not " + std::to_string(checkWidth) + "x" +
                std::to_string(checkHeight);
        return false;
    }
    return true;
}

// Draws the assembled logo in the current context and reads it back from the
// path's buffer; false with the reason.
bool drawAndRead(bool window, PathCheck &check, PathPictures &pictures, std::string &error) {
    clearGlErrors();
    startScene(checkWidth, checkHeight);
    // A context without fixed-function GL (core only) refuses the program's
    // set-up and would draw nothing at all.
    if (!sceneSetUpAccepted(error)) {
        return false;
    }
    stepFlight(flightSteps);
    drawFrame();
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    check.stack = stackName(contextText(GL_RENDERER), contextText(GL_VERSION), samples);
    if (window) {
        presentWindowPicture();
    }
    bool read = window ? readWindowPicture(checkWidth, checkHeight, pictures.render, error)
                       : readOffscreenPicture(pictures.render, 3, error);
    if (!read) {
        return false;
    }
    if (!readReference(samples, pictures.reference, error)) {
        return false;
    }
    check.checked = true;
    check.difference = comparePictures(pictures.render, pictures.reference, checkWidth, checkHeight,
                                       samples, &pictures.verdicts);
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
    return openCheckWindow(checkWidth, checkHeight, error) &&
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
    std::vector<DifferenceRow> rows;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].checked) {
            continue;
        }
        DifferenceRow row;
        row.path = paths[i].name;
        row.render = &pictures[i].render;
        row.reference = &pictures[i].reference;
        row.verdicts = pictures[i].verdicts;
        row.difference = paths[i].difference;
        rows.push_back(std::move(row));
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
