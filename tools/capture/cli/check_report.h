// The one line --check prints: the verdict with the pixels off, the tolerance
// and the stack it ran on. Made from plain values, so it is tested without GL.
// Used by the check.
#pragma once

#include <string>

#include "picture_compare.h"

// The GL stack as the check names it: the renderer up to its details in
// brackets, the version's number, and the samples per pixel the picture had.
struct StackName {
    std::string renderer;  // "llvmpipe" from "llvmpipe (LLVM 15.0.6, 256 bits)"
    std::string version;   // "4.5" from "4.5 (Compatibility Profile) Mesa 22.3.6"
    int samples = 0;
};

StackName stackName(const char *renderer, const char *version, int samples);

// "matches the reference: 0 of 67,500 pixels off by more than 16 levels (0.5%
// allowed; llvmpipe, OpenGL 4.5, 4 samples)", or "differs: ..." with the share
// off and, when diffPath is not empty, where the difference picture went.
std::string checkVerdict(const PictureDifference &difference, const StackName &stack,
                         const std::string &diffPath);

// 67500 as "67,500".
std::string groupedNumber(long value);
