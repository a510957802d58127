// The memory a run may use: given with --memory or LOGO_CAPTURE_MEMORY, or
// read from the system, the smaller of the limit of this process's memory
// cgroup and the memory available, less a margin for everything else. The
// run plan fits its drawing processes, workers and frames in flight into it.
#pragma once

#include <string>

enum class BudgetSource { option, environment, cgroupV2, cgroupV1, available };

struct MemoryBudget {
    long long bytes = 0;
    BudgetSource source = BudgetSource::available;
    long long systemBytes = 0;  // the system's own figure, before the margin
};

// A size as --memory takes it: a whole or decimal number with an optional
// K, M, G or T (powers of 1024, in either case), "1.5G", "800M"; plain bytes
// without one. From 1 MiB to 1 PiB; false for anything else.
[[nodiscard]] bool parseMemorySize(const std::string &text, long long &bytes);

// The budget from the system's files under root ("" for this system's own
// /proc and /sys; tests hand in a made-up tree): the smallest memory limit
// of this process's cgroup and its ancestors (cgroup v2 memory.max or v1
// memory.limit_in_bytes), else MemAvailable, whichever is smaller, less an
// eighth (at least 64 MiB) for the rest of the machine. False with one line
// when neither can be read.
[[nodiscard]] bool systemMemoryBudget(const std::string &root, MemoryBudget &budget,
                                      std::string &error);

// "1.50 GiB", "800 MiB": a byte count for people.
std::string describeBytes(long long bytes);

// Where the budget came from, for --verbose: "--memory", "the cgroup's
// memory.max (2.00 GiB)", ...
std::string describeSource(const MemoryBudget &budget);
