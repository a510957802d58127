// The text of logo-capture's progress line: counts, elapsed time, the estimate
// of what remains, and the cut that keeps it on one terminal row. Display-free.
#include <gtest/gtest.h>

#include "cli/progress.h"

namespace {

struct TextCase {
    long done;
    long total;
    double elapsed;
    int columns;
    const char *expected;
};

const TextCase textCases[] = {
    // Nothing done yet: no estimate can be made.
    {0, 238, 0.4, 0, "logo-capture: 0 of 238 frames, 0:00 elapsed"},
    // Half done in ten seconds: as long again.
    {119, 238, 10.0, 0, "logo-capture: 119 of 238 frames, 0:10 elapsed, about 0:10 left"},
    {1, 4, 59.6, 0, "logo-capture: 1 of 4 frames, 1:00 elapsed, about 2:59 left"},
    // From an hour on, hours are shown.
    {1, 3, 3600.0, 0, "logo-capture: 1 of 3 frames, 1:00:00 elapsed, about 2:00:00 left"},
    // All done: nothing is left to estimate.
    {238, 238, 20.0, 0, "logo-capture: 238 of 238 frames, 0:20 elapsed"},
    // Cut one short of the width, so the cursor never wraps to a second row.
    {119, 238, 10.0, 20, "logo-capture: 119 o"},
    {119, 238, 10.0, 1, ""},
    // A line that fits exactly one short of the width is kept whole.
    {0, 238, 0.4, 44, "logo-capture: 0 of 238 frames, 0:00 elapsed"},
    {0, 238, 0.4, 43, "logo-capture: 0 of 238 frames, 0:00 elapse"},
};

TEST(ProgressText, CountsTimesEstimateAndWidth) {
    for (const TextCase &c : textCases) {
        EXPECT_EQ(progressText(c.done, c.total, c.elapsed, c.columns), c.expected)
            << c.done << " of " << c.total << " after " << c.elapsed << " s in " << c.columns
            << " columns";
    }
}

}  // namespace
