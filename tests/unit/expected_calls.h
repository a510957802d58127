// Expected call streams for the unit tests: a call as a name and its arguments,
// and the comparison that names the first call where a recorded stream departs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_recorder.h"
#include "gl_stream.h"

struct ExpectedCall {
    std::string name;
    std::vector<double> args;
};

// A single-precision argument as the recorder keeps it.
inline double fl(float value) { return static_cast<double>(value); }

inline std::string describe(const ExpectedCall &call) {
    return describe(GlCall{call.name, call.args, std::string()});
}

// Names and arguments must match exactly, call by call.
inline testing::AssertionResult callsEqual(const std::vector<GlCall> &actual,
                                           const std::vector<ExpectedCall> &expected) {
    std::size_t count = actual.size() < expected.size() ? actual.size() : expected.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (actual[i].name != expected[i].name || actual[i].args != expected[i].args) {
            return testing::AssertionFailure() << "call " << i << ": got " << describe(actual[i])
                                               << ", expected " << describe(expected[i]);
        }
    }
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure()
               << actual.size() << " calls, expected " << expected.size() << "; first extra: "
               << (actual.size() > count ? describe(actual[count]) : describe(expected[count]));
    }
    return testing::AssertionSuccess();
}
