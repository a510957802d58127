// The forms an environment value may take, judged without the environment:
// pure, so they are tested and fuzzed alone. Used by environment_switches.
#pragma once

// A whole number from 0 to most, digits only; false for anything else. The
// value saturates instead of wrapping, so no string is ever taken for a
// small number.
bool parseEnvironmentCount(const char *text, long most, long &value);

// A number of seconds from 0 to 60 as strtod reads it, all of text used: the
// progress line's quiet start.
bool isProgressDelay(const char *text);
