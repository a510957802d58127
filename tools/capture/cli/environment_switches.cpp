// Each switch is read where it is asked for; neither changes during a run.
#include "environment_switches.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "output/machine_cores.h"
#include "render/render_helpers.h"

bool renderOnly() {
    const char *value = std::getenv("LOGO_CAPTURE_RENDER_ONLY");
    return value != nullptr && std::string(value) == "1";
}

namespace {

// The count in LOGO_CAPTURE_PROCESSES: 0 when it is unset or empty, -1 when
// it is anything but 1 to 8.
int requestedProcesses() {
    const char *value = std::getenv("LOGO_CAPTURE_PROCESSES");
    if (value == nullptr || value[0] == '\0') {
        return 0;
    }
    if (value[0] >= '1' && value[0] <= '8' && value[1] == '\0') {
        return value[0] - '0';
    }
    return -1;
}

}  // namespace

int drawingProcesses(int width, int height, int most) {
    int requested = requestedProcesses();
    return requested > 0 ? requested
                         : std::min(most, renderProcessCount(width, height, usableCores()));
}

bool drawingProcessesValid(std::string &value) {
    if (requestedProcesses() >= 0) {
        return true;
    }
    value = std::getenv("LOGO_CAPTURE_PROCESSES");
    return false;
}
