// The environment variables logo-capture reads itself: LOGO_CAPTURE_MEMORY,
// the --memory of scripts; the rest are not options of the tool: the tests
// and the benchmark set them, and LP_NUM_THREADS
// is llvmpipe's own, read to know how many threads it will start. Each has a
// range; checkEnvironment refuses a value beyond it before the run starts.
// Read here only, but for the progress line's delay, which progress reads by
// the same rule.
#pragma once

#include <string>

// False with one line when a variable below is set to a value out of its
// range (an empty one counts as unset).
bool checkEnvironment(std::string &error);

// The benchmark's floor, LOGO_CAPTURE_RENDER_ONLY=1: every frame rendered and
// read back, none encoded or written. Only logo-capture-bench, which is never
// installed, takes it; logo-capture refuses it.
bool renderOnly();

// The drawing processes fixed by LOGO_CAPTURE_PROCESSES (1 to 8), which the
// tests and the benchmark set to compare one process with several on any
// machine; 0 when it is unset, and the run plan chooses.
int processesAsked();

// The budget in LOGO_CAPTURE_MEMORY (a size as --memory takes it) in bytes,
// 0 when it is unset.
long long memoryAsked();

// LP_NUM_THREADS (0 to 1024), or -1 when it is unset.
long rasterizerThreadsAsked();
