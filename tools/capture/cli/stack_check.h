// logo-capture --check: renders the assembled logo on this machine's GL stack,
// offscreen or through a real window, compares it with the reference picture
// installed with the program and prints the verdict in one line. Used by main.
#pragma once

#include "cli/options.h"

// The exit status: 0 the picture matches the reference, 1 it differs or
// could not be made (the reason on standard error).
[[nodiscard]] int runStackCheck(const CaptureOptions &options);
