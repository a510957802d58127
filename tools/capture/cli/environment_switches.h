// The environment variables logo-capture reads itself, none of which is an
// option of the tool: the tests and the benchmark set them, and LP_NUM_THREADS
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

// The processes that draw a run's frames of width by height: the machine's
// share, at most `most`, or the count in LOGO_CAPTURE_PROCESSES (1 to 8),
// which the tests and the benchmark set to compare one process with several
// on any machine.
int drawingProcesses(int width, int height, int most);

// LP_NUM_THREADS (0 to 1024), or -1 when it is unset.
long rasterizerThreadsAsked();
