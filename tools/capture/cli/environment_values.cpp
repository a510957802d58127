// Digits are taken one at a time, so a count is never clamped into range by
// the C library's conversion: anything past the most stays past it.
#include "environment_values.h"

#include <cstdlib>

bool parseEnvironmentCount(const char *text, long most, long &value) {
    long parsed = 0;
    if (text == nullptr || *text == '\0') {
        return false;
    }
    for (const char *at = text; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9') {
            return false;
        }
        parsed = parsed > most ? parsed : parsed * 10 + (*at - '0');
    }
    value = parsed;
    return parsed <= most;
}

bool isProgressDelay(const char *text) {
    char *end = nullptr;
    double seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && seconds >= 0.0 && seconds <= 60.0;
}
