// Which frames a run draws, in output order, and which drawing process draws
// each: the steps of --steps A:B:S or the whole flight, and a process's share
// of them. Used by main's drawing and the run's file names.
#pragma once

#include <vector>

#include "cli/options.h"

// The steps of the run's pictures, in order: --steps A, A+S, ... up to B, or
// every step of the flight for --animate.
std::vector<long> runSteps(const CaptureOptions &options);

// Steps index, index + count, index + 2 count, ...: drawing process index's
// share of count (this process is 0).
std::vector<long> shareOf(const std::vector<long> &steps, int index, int count);
