// Each variable is one row of a table: its name, its range and what it is
// for, so checkEnvironment and the readers judge a value alike.
#include "environment_switches.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "cli/memory_budget.h"
#include "environment_values.h"

namespace {

struct CountVariable {
    const char *name;
    long least;
    long most;
};

const CountVariable drawingProcessesVariable = {"LOGO_CAPTURE_PROCESSES", 1, 8};
// llvmpipe uses at most 32; a larger value is taken as it is by the limit
// check, which errs on the side of refusing.
const CountVariable rasterizerThreadsVariable = {"LP_NUM_THREADS", 0, 1024};

const char memoryName[] = "LOGO_CAPTURE_MEMORY";
const char renderOnlyName[] = "LOGO_CAPTURE_RENDER_ONLY";
const char progressAfterName[] = "LOGO_CAPTURE_PROGRESS_AFTER";

// The variable's value, or null when it is unset or empty.
const char *valueOf(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The count, or -1 when unset; -2 when out of range.
long countOf(const CountVariable &variable) {
    const char *text = valueOf(variable.name);
    long value = 0;
    if (text == nullptr) {
        return -1;
    }
    return parseEnvironmentCount(text, variable.most, value) && value >= variable.least ? value
                                                                                        : -2;
}

std::string countRefusal(const CountVariable &variable) {
    return std::string(variable.name) + " must be a count from " + std::to_string(variable.least) +
           " to " + std::to_string(variable.most) + ", not '" + valueOf(variable.name) + "'";
}

}  // namespace

bool checkEnvironment(std::string &error) {
    for (const CountVariable *variable : {&drawingProcessesVariable, &rasterizerThreadsVariable}) {
        if (countOf(*variable) == -2) {
            error = countRefusal(*variable);
            return false;
        }
    }
    const char *memory = valueOf(memoryName);
    long long bytes = 0;
    if (memory != nullptr && !parseMemorySize(memory, bytes)) {
        error = std::string(memoryName) +
                " must be a size from 1M to 1024T such as 1.5G or 800M, not '" + memory + "'";
        return false;
    }
    const char *renderOnlyValue = valueOf(renderOnlyName);
#ifdef LOGO_CAPTURE_BENCH
    bool renderOnlyValid = renderOnlyValue == nullptr || std::string(renderOnlyValue) == "0" ||
                           std::string(renderOnlyValue) == "1";
    const char *renderOnlyRule = " must be 0 or 1, not '";
#else
    bool renderOnlyValid = renderOnlyValue == nullptr || std::string(renderOnlyValue) == "0";
    const char *renderOnlyRule =
        " is the benchmark's switch, which only logo-capture-bench takes; not '";
#endif
    if (!renderOnlyValid) {
        error = std::string(renderOnlyName) + renderOnlyRule + renderOnlyValue + "'";
        return false;
    }
    const char *progressAfter = valueOf(progressAfterName);
    if (progressAfter != nullptr && !isProgressDelay(progressAfter)) {
        error = std::string(progressAfterName) +
                " must be a number of seconds from 0 to 60, not '" + progressAfter + "'";
        return false;
    }
    return true;
}

bool renderOnly() {
#ifdef LOGO_CAPTURE_BENCH
    const char *value = valueOf(renderOnlyName);
    return value != nullptr && std::string(value) == "1";
#else
    return false;
#endif
}

int processesAsked() { return static_cast<int>(std::max(0L, countOf(drawingProcessesVariable))); }

long long memoryAsked() {
    const char *memory = valueOf(memoryName);
    long long bytes = 0;
    return memory != nullptr && parseMemorySize(memory, bytes) ? bytes : 0;
}

long rasterizerThreadsAsked() {
    long asked = countOf(rasterizerThreadsVariable);
    return asked >= 0 ? asked : -1;
}
