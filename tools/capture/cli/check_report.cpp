// Wording of the check's verdict. The stack is named once where both paths
// ran on the same one, and per path where they did not.
#include "cli/check_report.h"

namespace {

std::string orUnknown(const char *text) {
    return text == nullptr || *text == '\0' ? std::string("unknown") : std::string(text);
}

std::string stackText(const StackName &stack) {
    int samples = stack.samples < 1 ? 1 : stack.samples;
    return stack.renderer + ", OpenGL " + stack.version + ", " + std::to_string(samples) +
           (samples == 1 ? " sample" : " samples");
}

std::string pathText(const PathCheck &path) {
    if (!path.checked) {
        return path.name + " not checked (" + path.notChecked + ")";
    }
    const PictureDifference &difference = path.difference;
    return path.name + (difference.matches ? " matches (" : " differs (") +
           groupedNumber(difference.offInside) + " off inside shapes, " +
           groupedNumber(difference.offOnEdges) + " on edges, largest difference " +
           std::to_string(difference.largest) + (difference.largest == 1 ? " level)" : " levels)");
}

bool sameStack(const StackName &a, const StackName &b) {
    return a.renderer == b.renderer && a.version == b.version && a.samples == b.samples;
}

}  // namespace

StackName stackName(const char *renderer, const char *version, int samples) {
    StackName name;
    name.renderer = orUnknown(renderer);
    name.version = orUnknown(version);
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

bool checkMatches(const std::vector<PathCheck> &paths) {
    bool any = false;
    for (const PathCheck &path : paths) {
        if (path.checked && !path.difference.matches) {
            return false;
        }
        any = any || path.checked;
    }
    return any;
}

std::string checkVerdict(const std::vector<PathCheck> &paths, const std::string &diffPath) {
    std::string line =
        checkMatches(paths) ? "matches the reference: " : "differs from the reference: ";
    std::vector<const PathCheck *> checked;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        line += (i > 0 ? ", " : "") + pathText(paths[i]);
        if (paths[i].checked) {
            checked.push_back(&paths[i]);
        }
    }
    line += "; at most " + std::to_string(checkMostOffPixels) + " pixels may be off";
    bool oneStack = checked.size() < 2 || sameStack(checked[0]->stack, checked[1]->stack);
    for (const PathCheck *path : checked) {
        line += "; " + (oneStack ? std::string() : path->name + ": ") + stackText(path->stack);
        if (oneStack) {
            break;
        }
    }
    if (!diffPath.empty()) {
        line += "; difference picture written to " + diffPath;
    }
    return line;
}
