// The renderer of a run: the drawing helpers, forked first, then this
// process's own context, offscreen target and scene; and the frames of the run
// drawn into the frame pipeline in output order, this process's and its
// helpers' in turn. Used by main and the capture modes.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run_plan.h"
#include "output/frame_pipeline.h"
#include "render/render_helpers.h"

// The frames a run draws, in output order, and the processes drawing them.
struct Drawing {
    std::vector<long> steps;
    int processes = 1;  // this one and its helpers
    RenderHelpers helpers;
};

// The only way to the capture's GL context: for a sequence or an animation
// the plan's helpers that draw their share are forked first, since a fork must come
// before any GL context or thread exists; then the context, the target and
// the scene as the window starts it, on the chosen background and after the
// asked-for presses of space. 0 when all is set up, else the exit status
// (2: a size the stack cannot hold) with one line in error.
[[nodiscard]] int startRenderer(const CaptureOptions &options, const RunPlan &plan,
                                Drawing &drawing, std::string &error);

// Reads the frame just drawn into frame, as the pictures store it.
[[nodiscard]] bool fetchFrame(Frame &frame, std::string &error);

// Renders drawing's frames into the pipeline in order: this process draws
// every processes-th frame from the first, and after each of its own takes
// the frames its helpers drew for the places up to its next.
[[nodiscard]] bool renderFrames(FramePipeline &pipeline, Drawing &drawing, std::string &error);
