// The names follow from the options alone, so they can be checked before the
// run draws anything.
#include "file_names.h"

#include <cstdio>

#include "frame_schedule.h"

std::string sequenceName(const CaptureOptions &options, long step) {
    long largest = options.lastStep - (options.lastStep - options.firstStep) % options.stepStride;
    int width = static_cast<int>(std::to_string(largest).size());
    char name[32];
    std::snprintf(name, sizeof name, "step-%0*ld.png", width < 4 ? 4 : width, step);
    return options.out + "/" + name;
}

std::vector<std::string> targetsOf(const CaptureOptions &options) {
    std::vector<std::string> targets;
    if (options.mode == CaptureMode::sequence) {
        for (long step : runSteps(options)) {
            targets.push_back(sequenceName(options, step));
        }
    } else if (options.out != "-") {
        targets.push_back(options.out);
    }
    return targets;
}
