// The one line --check prints: the verdict, then for each path (offscreen,
// window) whether it matches and its pixels off inside shapes and on edges
// with the largest difference, the rule, and the GL stack it ran on. Made from
// plain values, so it is tested without GL. Used by the check.
#pragma once

#include <string>
#include <vector>

#include "encode/picture_compare.h"

// The GL stack as the check names it: the renderer and the version as the
// driver gives them ("zink (llvmpipe (LLVM 15.0.6, 256 bits))", "4.5
// (Compatibility Profile) Mesa 22.3.6") and the samples per pixel the picture had.
struct StackName {
    std::string renderer;
    std::string version;
    int samples = 0;
};

StackName stackName(const char *renderer, const char *version, int samples);

// One path of the check: "offscreen" or "window", and either its comparison
// and stack or, when it was not checked, why not.
struct PathCheck {
    std::string name;
    bool checked = false;
    PictureDifference difference;
    StackName stack;
    std::string notChecked;  // "no display: DISPLAY is not set"
};

// Whether every checked path matches (and at least one was checked).
bool checkMatches(const std::vector<PathCheck> &paths);

// "matches the reference: offscreen matches (0 off inside shapes, 0 on edges,
// largest difference 1 level), window matches (...); at most 3 pixels may be
// off; llvmpipe (LLVM 15.0.6, 256 bits), OpenGL 4.5 (Compatibility Profile)
// Mesa 22.3.6, 4 samples", or "differs from the reference: ..."; when
// diffPath is not empty, where the difference picture went.
std::string checkVerdict(const std::vector<PathCheck> &paths, const std::string &diffPath);

// 67500 as "67,500".
std::string groupedNumber(long value);
