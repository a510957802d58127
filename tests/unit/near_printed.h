// Comparing a computed float with a number as a table prints it: values printed
// with seven or more significant digits, or marked as shortened, hold to half a
// unit of their last digit; shorter ones stand for the float nearest to them and
// hold to two units in its last place; a printed 0 holds to a given tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

inline testing::AssertionResult nearPrinted(double actual, const std::string &printed,
                                            double zeroTolerance, bool shortened = false) {
    double expected = std::strtod(printed.c_str(), nullptr);
    double tolerance = zeroTolerance;
    if (expected != 0.0) {
        int digits = 0;
        int decimals = 0;
        bool leading = true;
        bool afterPoint = false;
        for (char ch : printed) {
            if (ch == 'e' || ch == 'E') {
                break;
            }
            if (ch == '.') {
                afterPoint = true;
            } else if (std::isdigit(static_cast<unsigned char>(ch)) != 0) {
                leading = leading && ch == '0';
                digits += leading ? 0 : 1;
                decimals += afterPoint ? 1 : 0;
            }
        }
        std::size_t e = printed.find_first_of("eE");
        int exponent = e == std::string::npos ? 0 : std::atoi(printed.c_str() + e + 1);
        if (shortened || digits >= 7) {
            tolerance = 0.5 * std::pow(10.0, exponent - decimals) * (1.0 + 1e-9);
        } else {
            float magnitude = std::fabs(static_cast<float>(expected));
            tolerance = 2.0 * static_cast<double>(std::nextafter(magnitude, 1e30f) - magnitude);
        }
    }
    if (std::fabs(actual - expected) <= tolerance) {
        return testing::AssertionSuccess();
    }
    char text[96];
    std::snprintf(text, sizeof text, "%.9g, expected %s (within %.3g)", actual, printed.c_str(),
                  tolerance);
    return testing::AssertionFailure() << text;
}
