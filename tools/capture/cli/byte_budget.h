// --max-bytes: the best animation that fits a byte budget. The ladder of
// tries goes from the least the format can give up to what the command line
// asks: lower qualities for a lossy format, smaller sizes of the same shape
// for the others. A bisection of the ladder finds the highest try that fits;
// each try is a whole run of its own in a child process, into a private
// directory, and the chosen file is then copied into place as any file is.
// Used by main.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"

// One rung of the ladder: the run's options and how a message names it.
struct BudgetTry {
    CaptureOptions options;
    std::string label;  // "1440x1080" or "quality 63"
};

// The tries for options, the least first and options' own last.
std::vector<BudgetTry> budgetLadder(const CaptureOptions &options);

// What the bisection found: the highest try that fits and the lowest above
// it that does not, with their sizes in bytes (-1: none).
struct BudgetChoice {
    long chosen = -1;
    long long chosenBytes = -1;
    long over = -1;
    long long overBytes = -1;
    int tries = 0;
};

// Bisects tries 0 to count - 1, which are taken to grow with their index:
// measure(i, bytes) makes try i and gives its size, or false when the try
// failed (the search ends then, returning false). The highest try is made
// first, then the lowest, so a budget above the top or below the bottom
// costs at most two tries.
[[nodiscard]] bool searchBudget(std::size_t count, long long budget,
                                const std::function<bool(std::size_t, long long &)> &measure,
                                BudgetChoice &choice);

// "9,871,234 bytes": a size as the messages give it, exact, since a try
// just over the budget is as much the point as one just under.
std::string byteText(long long bytes);

// The whole --max-bytes run; run makes one try's file as a run without a
// budget would. Returns the exit status, with the choice or the refusal said
// in one line.
int fitToBudget(const CaptureOptions &options, int (*run)(const CaptureOptions &options));

// Removes the private directory's files; async-signal-safe, for the
// interrupting signals' handler.
void removeBudgetFiles();
