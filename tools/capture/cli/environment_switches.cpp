// Each switch is read where it is asked for; neither changes during a run.
#include "environment_switches.h"

#include <cstdlib>
#include <string>

#include "machine_cores.h"
#include "render_helpers.h"

bool renderOnly() {
    const char *value = std::getenv("LOGO_CAPTURE_RENDER_ONLY");
    return value != nullptr && std::string(value) == "1";
}

int drawingProcesses(int width, int height) {
    const char *value = std::getenv("LOGO_CAPTURE_PROCESSES");
    if (value != nullptr && value[0] >= '1' && value[0] <= '8' && value[1] == '\0') {
        return value[0] - '0';
    }
    return renderProcessCount(width, height, usableCores());
}
