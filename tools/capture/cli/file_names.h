// The files a run writes: the numbered names of a --steps sequence and the
// list of targets checked before anything is drawn. Used by main and the
// sequence's run.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

// DIR/step-NNNN.png, NNNN at least 4 digits and as wide as the largest step
// of the run, so the names sort in step order.
std::string sequenceName(const CaptureOptions &options, long step);

// Every file the run will write ("-", standard output, is none).
std::vector<std::string> targetsOf(const CaptureOptions &options);
