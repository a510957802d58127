// The limits the driver itself cannot live under: checked before a run
// starts, since Mesa's llvmpipe, short of a thread or of address space, ends
// the process with SIGSEGV or waits for ever for threads that never started.
// Used by main and the drawing; the figures behind it are measured in
// docs/reliability.md.
#pragma once

#include <string>

// Whether the process limit (ulimit -u) and the address-space limit
// (ulimit -v) leave room for drawing processes that each open a context, the
// first also running extraThreads of its own. False with one line saying
// which limit is short and what the run needs.
bool checkDriverLimits(int processes, int extraThreads, std::string &error);
