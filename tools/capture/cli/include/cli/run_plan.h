// The run plan: how many processes draw, how many threads encode, how many
// frames are in flight and, for a video, how many threads and frames of
// look-ahead its encoder gets, decided once from the memory budget, the
// picture size, the format and the cores. A pure function over a table of
// measured costs, so the plan can be tested as a table; used by main.
#pragma once

enum class PlanFormat { picture, pngSequence, gif, webpLossless, webpLossy, mp4, webm, apng };

struct PlanRequest {
    long long budgetBytes = 0;
    int width = 0;
    int height = 0;
    PlanFormat format = PlanFormat::picture;
    unsigned cores = 1;      // the cores this process may use
    long frames = 1;         // frames the run draws
    int processesAsked = 0;  // drawing processes fixed from outside (1 to 8), 0: the plan's choice
    int videoEffort = 5;     // the video encoder's effort, 0 to 9, which sets its own look-ahead
};

struct RunPlan {
    bool fits = false;        // false: not even the smallest plan fits the budget
    int processes = 1;        // drawing processes, this one included
    int workers = 0;          // encoding threads of the frame pipeline
    int framesInFlight = 1;   // picture buffers of the pipeline
    int encoderThreads = 0;   // video: the encoder's threads, 0 its own choice
    int lookahead = -1;       // video: frames the encoder looks ahead, -1 its own default
    long long peakBytes = 0;  // the expected peak of the whole run, summed over its processes
};

// The fastest plan whose expected peak is within the budget: the machine's
// fastest plan whenever that fits, else the one the cost table expects to be
// fastest among those that fit. When none fits, fits is false and the plan is
// the smallest one (one drawing process, one worker), with its peak.
RunPlan planRun(const PlanRequest &request);

// The expected peak of plan for request, from the table of measured costs.
long long expectedPeak(const PlanRequest &request, const RunPlan &plan);
