// Wording of the check's verdict. The share off is given with two significant
// figures, so that 0.75% and 1.9% read as the tests and the user see them.
#include "check_report.h"

#include <cstdio>
#include <cstring>

namespace {

std::string percent(double fraction) {
    char text[32];
    double value = fraction * 100.0;
    std::snprintf(text, sizeof text,
                  value >= 10.0  ? "%.0f%%"
                  : value >= 1.0 ? "%.1f%%"
                                 : "%.2g%%",
                  value);
    return text;
}

std::string upTo(const char *text, const char *stop) {
    if (text == nullptr || *text == '\0') {
        return "unknown";
    }
    const char *end = std::strstr(text, stop);
    return end == nullptr ? std::string(text) : std::string(text, end);
}

}  // namespace

StackName stackName(const char *renderer, const char *version, int samples) {
    StackName name;
    name.renderer = upTo(renderer, " (");
    name.version = upTo(version, " ");
    name.samples = samples;
    return name;
}

std::string groupedNumber(long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return value < 0 ? "-" + grouped : grouped;
}

std::string checkVerdict(const PictureDifference &difference, const StackName &stack,
                         const std::string &diffPath) {
    int samples = stack.samples < 1 ? 1 : stack.samples;
    std::string where = "(" + percent(checkMaxFraction) + " allowed; " + stack.renderer +
                        ", OpenGL " + stack.version + ", " + std::to_string(samples) +
                        (samples == 1 ? " sample)" : " samples)");
    std::string counts =
        groupedNumber(difference.off) + " of " + groupedNumber(difference.pixels) + " pixels";
    std::string levels = " off by more than " + std::to_string(checkChannelLevels) + " levels ";
    if (difference.matches) {
        return "matches the reference: " + counts + levels + where;
    }
    double fraction = difference.pixels > 0 ? static_cast<double>(difference.off) /
                                                  static_cast<double>(difference.pixels)
                                            : 1.0;
    std::string line = "differs: " + counts + " (" + percent(fraction) + ")" + levels + where;
    if (!diffPath.empty()) {
        line += "; difference picture written to " + diffPath;
    }
    return line;
}
