// Plain lists of steps; the drawing processes take every count-th frame, so
// their frames come back in turn.
#include "frame_schedule.h"

#include "app/animation.h"

std::vector<long> runSteps(const CaptureOptions &options) {
    std::vector<long> steps;
    if (options.mode != CaptureMode::sequence) {
        for (long step = 0; step <= flightSteps; ++step) {
            steps.push_back(step);
        }
        return steps;
    }
    for (long step = options.firstStep; step <= options.lastStep; step += options.stepStride) {
        steps.push_back(step);
        if (options.lastStep - step < options.stepStride) {
            break;
        }
    }
    return steps;
}

std::vector<long> shareOf(const std::vector<long> &steps, int index, int count) {
    std::vector<long> share;
    for (std::size_t i = static_cast<std::size_t>(index); i < steps.size();
         i += static_cast<std::size_t>(count)) {
        share.push_back(steps[i]);
    }
    return share;
}
