// The one line --check prints: the verdict, then for each path (offscreen,
// window) whether every frame matches, how many pixels were off against the
// bound, where the largest difference lies and whether it was allowed, the
// rule, and the GL stack it ran on. Made from plain values, so it is tested
// without GL. Used by the check.
#pragma once

#include <string>
#include <vector>

#include "encode/picture_compare.h"

// The GL stack as the check names it: the renderer and the version as the
// driver gives them ("zink (llvmpipe (LLVM 15.0.6, 256 bits))", "4.5
// (Compatibility Profile) Mesa 22.3.6"), the samples per pixel the picture
// had and, where GL tells them, where they lie ("(-2,-6) (6,-2) (-6,2)
// (2,6)": sixteenths of a pixel from its centre, x right, y up).
struct StackName {
    std::string renderer;
    std::string version;
    int samples = 0;
    std::string positions;
};

StackName stackName(const char *renderer, const char *version, int samples);

// One frame of a path: what it shows ("the assembled logo") and its comparison.
struct FrameCheck {
    std::string name;
    PictureDifference difference;
    std::string piece;  // "the swoosh": where most pixels off lie, when the reference tells
};

// One path of the check: "offscreen" or "window", and either its frames and
// stack or, when it was not checked, why not.
struct PathCheck {
    std::string name;
    bool checked = false;
    std::vector<FrameCheck> frames;
    StackName stack;
    std::string notChecked;  // "no display: DISPLAY is not set"
};

// Whether every frame of a checked path matches.
bool pathMatches(const PathCheck &path);

// Whether every checked path matches (and at least one was checked).
bool checkMatches(const std::vector<PathCheck> &paths);

// "matches the reference: offscreen matches (6 frames, at most 2 pixels off
// in one; largest difference 6 levels outside the sample patterns' range,
// within the 8 allowed, on an edge at (151, 92) of step 100), window matches
// (...); a frame may have at most 8 pixels more than 8 levels outside the
// range; llvmpipe (LLVM 15.0.6, 256 bits), OpenGL 4.5 (Compatibility
// Profile) Mesa 22.3.6, 4 samples", or "differs from the reference: ...,
// window differs (5 of 6 frames; the assembled logo: 2,276 pixels off, from
// (40, 60) to (120, 170); ...)"; when diffPath is not empty, where the
// difference picture went.
std::string checkVerdict(const std::vector<PathCheck> &paths, const std::string &diffPath);

// 67500 as "67,500".
std::string groupedNumber(long value);
