// Helpers are forked before this process opens a context of its own, and
// each helper sets its scene up as this process does. A frame is read back
// straight into the buffer it is handed over in.
#include "flight_drawing.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>

#include "frame_schedule.h"
#include "messages.h"
#include "render/background.h"
#include "render/egl_context.h"
#include "render/frame_stepper.h"
#include "render/gl_errors.h"
#include "render/offscreen_target.h"
#include "resource_limits.h"

namespace {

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

// Reads the frame just drawn into rgba as the pictures store it: straight
// (not premultiplied) colour where the alpha channel is kept.
bool fetchPicture(unsigned char *rgba, bool alpha, std::string &error) {
    if (!readOffscreenFrame(rgba, error)) {
        return false;
    }
    if (alpha) {
        unpremultiplyAlpha(rgba, offscreenPictureBytes());
    }
    return true;
}

// Draws the steps in order, handing each frame to deliver, which reads it
// back where it is to go.
bool drawSteps(const std::vector<long> &steps,
               const std::function<bool(std::size_t index)> &deliver) {
    long at = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        stepFlight(steps[i] - at);
        at = steps[i];
        queueFrame();
        if (!deliver(i)) {
            return false;
        }
    }
    return true;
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
        auto deliver = [&](std::size_t) {
            unsigned char *buffer = link.nextBuffer();
            return buffer != nullptr && fetchPicture(buffer, alpha, error) && link.frameReady();
        };
        ok = openSurfacelessContext(error) &&
             openOffscreenTarget(options.width, options.height, error) == TargetOpening::opened &&
             setUpScene(options, error) && drawSteps(share, deliver);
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
bool startDrawing(const CaptureOptions &options, const RunPlan &plan, Drawing &drawing,
                  std::string &error) {
    drawing.steps = runSteps(options);
    drawing.processes = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(plan.processes), drawing.steps.size()));
    // The encoding threads and their writer run beside this process's context.
    if (!checkDriverLimits(drawing.processes, plan.workers + 1, error)) {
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

}  // namespace

int startRenderer(const CaptureOptions &options, const RunPlan &plan, Drawing &drawing,
                  std::string &error) {
    bool manyFrames =
        options.mode == CaptureMode::sequence || options.mode == CaptureMode::animation;
    if (manyFrames ? !startDrawing(options, plan, drawing, error)
                   : !checkDriverLimits(1, 0, error)) {
        return 1;
    }
    if (!openSurfacelessContext(error)) {
        return 1;
    }
    TargetOpening opening = openOffscreenTarget(options.width, options.height, error);
    if (opening != TargetOpening::opened) {
        return opening == TargetOpening::sizeRefused ? 2 : 1;
    }
    if (options.verbose) {
        noteWhatTheStackGrants();
    }
    return setUpScene(options, error) ? 0 : 1;
}

bool fetchFrame(Frame &frame, std::string &error) {
    frame.rowsFromTop = offscreenRowsFromTop();
    return fetchPicture(frame.rgba.data(), frame.alpha, error);
}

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
    return drawSteps(own, [&](std::size_t index) {
        std::shared_ptr<Frame> frame = pipeline.acquire();
        frame->step = own[index];
        return fetchFrame(*frame, error) && pipeline.submit(std::move(frame)) &&
               takeHelpersFrames(index * count + 1);
    });
}
