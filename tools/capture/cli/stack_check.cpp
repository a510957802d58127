// The check draws exactly what the tool's default picture is (the program's
// start-up, the whole flight's idle steps, one display) at the reference's
// size on each path in turn, offscreen first, reads the samples per pixel the
// stack granted to pick the reference of that kind, and judges each path.
// The scene's globals are set up anew for the second path: the flight has
// ended, so it draws the same assembled logo.
#include "stack_check.h"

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
const int checkWidth = 300;
const int checkHeight = 225;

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
    bool read = window ? readWindowPicture(checkWidth, checkHeight, pictures.render, error)
                       : readOffscreenPicture(pictures.render, 3, error);
    if (!read) {
        return false;
    }
    if (window) {
        presentWindowPicture();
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

}  // namespace

int runStackCheck(const CaptureOptions &options) {
    // --window alone checks the window path, as the demo draws; plain --check
    // checks offscreen and, with a display, the window too.
    std::vector<PathCheck> paths(options.window ? 1 : 2);
    std::vector<PathPictures> pictures(paths.size());
    std::string error;
    bool ran = false;
    if (options.window) {
        paths[0].name = "window";
        ran = checkWindow(paths[0], pictures[0], error);
    } else {
        paths[0].name = "offscreen";
        paths[1].name = "window";
        ran =
            checkOffscreen(paths[0], pictures[0], error) &&
            (!windowDisplayOpens(paths[1].notChecked) || checkWindow(paths[1], pictures[1], error));
    }
    if (!ran) {
        reportLine(error);
        return 1;
    }
    bool matches = checkMatches(paths);
    std::string diffPath = options.out.empty() && !matches ? "logo-check-diff.png" : options.out;
    std::string failure =
        diffPath.empty() ? std::string() : writeDifference(diffPath, paths, pictures);
    std::string line = checkVerdict(paths, failure.empty() ? diffPath : std::string()) + failure;
    std::string printed = escapeControls(line) + "\n";
    if (!options.quiet &&
        !writeStandardOutput(printed.data(), printed.size(), "the verdict", error)) {
        reportLine(error);
        return 1;
    }
    return matches ? 0 : 1;
}
