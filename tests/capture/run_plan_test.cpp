// The run plan as a table: budget, size, format and cores in; drawing
// processes, workers, frames in flight and the video encoder's limits out.
// Then what must hold of every plan: within its budget, no slower a plan
// than the machine's fastest when that fits, and a refusal only where the
// smallest plan does not fit.
#include <gtest/gtest.h>

#include <string>

#include "cli/run_plan.h"

namespace {

const long long mebibyte = 1024LL * 1024;
const long long ample = 1024 * 1024 * mebibyte;

struct Size {
    int width;
    int height;
};

PlanRequest request(long long budget, Size size, PlanFormat format, unsigned cores = 15) {
    PlanRequest asked;
    asked.budgetBytes = budget;
    asked.width = size.width;
    asked.height = size.height;
    asked.format = format;
    asked.cores = cores;
    asked.frames = 238;
    return asked;
}

const char *nameOf(PlanFormat format) {
    const char *names[] = {"picture", "png", "gif", "webp", "webp-lossy", "mp4", "webm", "apng"};
    return names[static_cast<int>(format)];
}

TEST(RunPlan, ChoicesForBudgetsSizesAndFormats) {
    struct Case {
        long long budget;
        Size size;
        PlanFormat format;
        unsigned cores;
        bool fits;
        int processes;
        int workers;
        int encoderThreads;  // video only
        int lookahead;       // video only
    };
    const Size small{300, 225};
    const Size hd{1920, 1080};
    const Size uhd{3840, 2160};
    const long long gib15 = 1536 * mebibyte;
    const Case cases[] = {
        // Room enough: the machine's fastest plan, as before there was a budget.
        {ample, small, PlanFormat::pngSequence, 15, true, 3, 14, 0, -1},
        {ample, uhd, PlanFormat::pngSequence, 15, true, 3, 8, 0, -1},  // the pool's 384 MB
        {ample, uhd, PlanFormat::gif, 15, true, 2, 8, 0, -1},
        {ample, uhd, PlanFormat::webpLossless, 15, true, 3, 14, 0, -1},  // every core
        {ample, uhd, PlanFormat::mp4, 15, true, 3, 8, 0, -1},            // x264's own threads
        {ample, {3840, 2161}, PlanFormat::pngSequence, 15, true, 1, 8, 0, -1},
        {ample, {16384, 16384}, PlanFormat::pngSequence, 15, true, 1, 1, 0, -1},
        {ample, hd, PlanFormat::gif, 1, true, 1, 1, 0, -1},
        {ample, hd, PlanFormat::webpLossless, 2, true, 3, 1, 0, -1},
        {ample, uhd, PlanFormat::picture, 15, true, 1, 0, 0, -1},
        // 1.5 GiB: fewer workers or processes, whichever the table expects to
        // cost less time; the video's encoder gives up look-ahead and threads.
        {gib15, uhd, PlanFormat::pngSequence, 15, true, 3, 7, 0, -1},
        {gib15, uhd, PlanFormat::gif, 15, true, 2, 8, 0, -1},
        {gib15, uhd, PlanFormat::webpLossless, 15, true, 1, 5, 0, -1},
        {gib15, uhd, PlanFormat::mp4, 15, true, 1, 2, 5, 0},
        {gib15, hd, PlanFormat::webpLossless, 15, true, 3, 14, 0, -1},
        {gib15, hd, PlanFormat::mp4, 15, true, 3, 13, 16, 40},
        // 1 GiB at 3840x2160: one drawing process, or none at all for VP9.
        {1024 * mebibyte, uhd, PlanFormat::webpLossless, 15, true, 1, 2, 0, -1},
        {1024 * mebibyte, uhd, PlanFormat::mp4, 15, true, 1, 2, 1, 0},
        {1024 * mebibyte, uhd, PlanFormat::webm, 15, false, 1, 1, 1, 0},
        // Below the smallest plan: refused.
        {512 * mebibyte, uhd, PlanFormat::pngSequence, 15, false, 1, 1, 0, -1},
        {900 * mebibyte, uhd, PlanFormat::mp4, 15, false, 1, 1, 1, 0},
        {64 * mebibyte, small, PlanFormat::picture, 15, false, 1, 0, 0, -1},
    };
    for (const Case &c : cases) {
        RunPlan plan = planRun(request(c.budget, c.size, c.format, c.cores));
        std::string label = std::string(nameOf(c.format)) + " " + std::to_string(c.size.width) +
                            "x" + std::to_string(c.size.height) + " in " +
                            std::to_string(c.budget / mebibyte) + " MiB on " +
                            std::to_string(c.cores) + " cores";
        EXPECT_EQ(plan.fits, c.fits) << label;
        EXPECT_EQ(plan.processes, c.processes) << label;
        EXPECT_EQ(plan.workers, c.workers) << label;
        EXPECT_EQ(plan.framesInFlight, c.workers > 0 ? c.workers + 3 : 1) << label;
        bool video = c.format == PlanFormat::mp4 || c.format == PlanFormat::webm;
        if (video) {
            EXPECT_EQ(plan.encoderThreads, c.encoderThreads) << label;
            EXPECT_EQ(plan.lookahead, c.lookahead) << label;
        }
    }
}

TEST(RunPlan, ProcessesAskedForAndFramesBoundTheDrawing) {
    PlanRequest asked = request(ample, {640, 480}, PlanFormat::gif);
    asked.processesAsked = 5;
    EXPECT_EQ(planRun(asked).processes, 5);
    // Asked-for processes stay even where memory is short; only workers give way.
    asked.budgetBytes = planRun(asked).peakBytes - 1;
    RunPlan squeezed = planRun(asked);
    EXPECT_TRUE(squeezed.fits);
    EXPECT_EQ(squeezed.processes, 5);
    asked.processesAsked = 0;
    asked.frames = 1;
    EXPECT_EQ(planRun(asked).processes, 1);
}

TEST(RunPlan, EveryPlanKeepsWithinItsBudget) {
    const PlanFormat formats[] = {
        PlanFormat::picture,   PlanFormat::pngSequence, PlanFormat::gif,  PlanFormat::webpLossless,
        PlanFormat::webpLossy, PlanFormat::mp4,         PlanFormat::webm, PlanFormat::apng};
    for (Size size : {Size{300, 225}, Size{1920, 1080}, Size{3840, 2160}, Size{7680, 4320}}) {
        for (PlanFormat format : formats) {
            for (unsigned cores : {1u, 2u, 4u, 15u, 64u}) {
                RunPlan fastest = planRun(request(ample, size, format, cores));
                long long previous = fastest.peakBytes;
                for (long long budget = 8192 * mebibyte; budget >= 128 * mebibyte;
                     budget = budget * 7 / 8) {
                    RunPlan plan = planRun(request(budget, size, format, cores));
                    std::string label =
                        std::string(nameOf(format)) + " " + std::to_string(size.width) + " in " +
                        std::to_string(budget / mebibyte) + " MiB on " + std::to_string(cores);
                    if (budget >= fastest.peakBytes) {
                        EXPECT_EQ(plan.processes, fastest.processes) << label;
                        EXPECT_EQ(plan.workers, fastest.workers) << label;
                    }
                    if (!plan.fits) {
                        EXPECT_GT(plan.peakBytes, budget) << label;
                        continue;
                    }
                    EXPECT_LE(plan.peakBytes, budget) << label;
                    EXPECT_LE(plan.peakBytes, previous) << label;
                    EXPECT_EQ(plan.peakBytes,
                              expectedPeak(request(budget, size, format, cores), plan));
                    EXPECT_GE(plan.processes, 1) << label;
                    EXPECT_GE(plan.workers, format == PlanFormat::picture ? 0 : 1) << label;
                    previous = plan.peakBytes;
                }
            }
        }
    }
}

}  // namespace
