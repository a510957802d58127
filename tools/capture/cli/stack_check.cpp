// The check draws exactly what the tool's default picture is (the program's
// start-up, the whole flight's idle steps, one display) at the reference's size, reads the
// samples per pixel the stack granted to pick the reference of that kind, and
// writes a difference picture only when the verdict is "differs".
#include "stack_check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/context_check.h"
#include "check_report.h"
#include "check_window.h"
#include "egl_context.h"
#include "frame_stepper.h"
#include "gl_errors.h"
#include "messages.h"
#include "offscreen_target.h"
#include "opengl.h"
#include "picture_compare.h"
#include "png_reader.h"
#include "png_writer.h"
#include "reference_pictures.h"

namespace {

// The reference pictures' size: the program's window.
const int checkWidth = 300;
const int checkHeight = 225;

int failed(const std::string &message) {
    reportLine(message);
    return 1;
}

}  // namespace

int runStackCheck(const CaptureOptions &options) {
    std::string error;
    bool sizeRefused = false;
    if (options.window ? !openCheckWindow(checkWidth, checkHeight, error)
                       : !openSurfacelessContext(error) ||
                             !openOffscreenTarget(checkWidth, checkHeight, sizeRefused, error)) {
        return failed(error);
    }
    clearGlErrors();
    startScene(checkWidth, checkHeight);
    // A context without fixed-function GL (core only) refuses the program's
    // set-up and would draw nothing at all.
    if (const char *refusal = takeGlError()) {
        return failed(std::string("this OpenGL context cannot run fixed-function GL: the "
                                  "program's set-up failed with ") +
                      refusal + " (OpenGL " + contextText(GL_VERSION) + ", " +
                      contextText(GL_RENDERER) + ")");
    }
    stepFlight(flightSteps);
    drawFrame();
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    std::vector<unsigned char> picture;
    if (options.window ? !readWindowPicture(checkWidth, checkHeight, picture, error)
                       : !readOffscreenPicture(picture, 3, error)) {
        return failed(error);
    }
    if (options.window) {
        presentWindowPicture();
    }
    StackName stack = stackName(contextText(GL_RENDERER), contextText(GL_VERSION), samples);

    std::string referencePath;
    std::vector<unsigned char> reference;
    int width = 0;
    int height = 0;
    if (!findReference(samples, referencePath, error) ||
        !readPng(referencePath, width, height, reference, error)) {
        return failed(error);
    }
    if (width != checkWidth || height != checkHeight) {
        return failed("the reference picture " + referencePath + " is " + std::to_string(width) +
                      "x" + std::to_string(height) + ", not " + std::to_string(checkWidth) + "x" +
                      std::to_string(checkHeight));
    }
    std::vector<unsigned char> diff;
    PictureDifference difference =
        comparePictures(picture, reference, long{checkWidth} * checkHeight, &diff);
    std::string diffPath = options.out.empty() ? "logo-check-diff.png" : options.out;
    std::string line;
    if (difference.matches) {
        line = checkVerdict(difference, stack, "");
    } else if (writePng(diffPath, checkWidth, checkHeight, 3, diff, error)) {
        line = checkVerdict(difference, stack, diffPath);
    } else {
        line = checkVerdict(difference, stack, "") + "; no difference picture: " + error;
    }
    if (!options.quiet) {
        std::printf("%s\n", escapeControls(line).c_str());
        std::fflush(stdout);
    }
    return difference.matches ? 0 : 1;
}
