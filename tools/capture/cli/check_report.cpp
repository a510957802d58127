// Wording of the check's verdict. The stack is named once where both paths
// ran on the same one, and per path where they did not.
#include "cli/check_report.h"

namespace {

// Builds the check's one-line result from plain per-frame differences. checkVerdict takes the
// overall answer from checkMatches, which relies on pathMatches, then adds pathText's clause for
// every path, the tolerance, the stack or stacks, and the difference picture's place when there is
// one. The small helpers supply the wording, and nothing is kept between calls.
std::string orUnknown(const char *text) {
    return text == nullptr || *text == '\0' ? std::string("unknown") : std::string(text);
}

std::string stackText(const StackName &stack) {
    // A sample count below 1 is worded as 1 sample.
    int samples = stack.samples < 1 ? 1 : stack.samples;
    std::string text = stack.renderer + ", OpenGL " + stack.version + ", " +
                       std::to_string(samples) + (samples == 1 ? " sample" : " samples");
    return stack.positions.empty() ? text : text + " at " + stack.positions;
}

std::string levels(int count) {
    return std::to_string(count) + (count == 1 ? " level" : " levels");
}

std::string pixels(long count) {
    return groupedNumber(count) + (count == 1 ? " pixel" : " pixels");
}

std::string point(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// "largest difference 6 levels outside the sample patterns' range, within
// the 8 allowed, on an edge at (151, 92) of step 100"
std::string largestText(const FrameCheck &frame) {
    const PictureDifference &difference = frame.difference;
    std::string text =
        "largest difference " + levels(difference.largest) + " outside the sample patterns' range";
    // With nothing outside the range there is no pixel to point at, so the allowance and the
    // position are left off.
    if (difference.largest == 0) {
        return text;
    }
    if (difference.largest <= checkChannelLevels) {
        text += ", within the " + std::to_string(checkChannelLevels) + " allowed";
    }
    return text + (difference.largestOnEdge ? ", on an edge at " : ", inside a shape at ") +
           point(difference.largestX, difference.largestY) + " of " + frame.name;
}

long offPixels(const PictureDifference &difference) {
    return difference.offInside + difference.offOnEdges;
}

std::string pathText(const PathCheck &path) {
    if (!path.checked) {
        return path.name + " not checked (" + path.notChecked + ")";
    }
    // The frame with the most pixels off and the one with the largest difference are tracked
    // apart, as they need not be the same: one frame may have 3 pixels off by 40 levels, another
    // 200 pixels off by 20. The strict comparisons keep the earlier frame on a tie.
    const FrameCheck *mostOff = nullptr;
    const FrameCheck *largest = nullptr;
    long differing = 0;
    for (const FrameCheck &frame : path.frames) {
        if (mostOff == nullptr || offPixels(frame.difference) > offPixels(mostOff->difference)) {
            mostOff = &frame;
        }
        if (largest == nullptr || frame.difference.largest > largest->difference.largest) {
            largest = &frame;
        }
        differing += frame.difference.matches ? 0 : 1;
    }
    // The first frame sets both pointers, so this is null only when frames is empty; past this
    // point both can be dereferenced.
    if (mostOff == nullptr) {
        return path.name + " matches (no frames)";
    }
    std::string count = std::to_string(path.frames.size());
    if (differing == 0) {
        return path.name + " matches (" + count + (path.frames.size() == 1 ? " frame" : " frames") +
               ", at most " + pixels(offPixels(mostOff->difference)) + " off in one; " +
               largestText(*largest) + ")";
    }
    const PictureDifference &worst = mostOff->difference;
    return path.name + " differs (" + std::to_string(differing) + " of " + count + " frames; " +
           mostOff->name + ": " + pixels(offPixels(worst)) + " off, " +
           groupedNumber(worst.offInside) + " inside shapes, from " + point(worst.left, worst.top) +
           " to " + point(worst.right, worst.bottom) +
           (mostOff->piece.empty() ? std::string() : ", most on " + mostOff->piece) + "; " +
           largestText(*largest) + ")";
}

bool sameStack(const StackName &a, const StackName &b) {
    return a.renderer == b.renderer && a.version == b.version && a.samples == b.samples &&
           a.positions == b.positions;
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
    // The sign is set aside so that it does not count as a digit; grouped with it, -123456 would
    // come out as "-,123,456".
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 67500 has five
        // digits, so at i = 2 three remain and the result is 67,500. Without the i > 0 test,
        // 123456 would start with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return value < 0 ? "-" + grouped : grouped;
}

bool pathMatches(const PathCheck &path) {
    for (const FrameCheck &frame : path.frames) {
        if (!frame.difference.matches) {
            return false;
        }
    }
    // A checked path with no frames counts as matching, in step with pathText's "matches (no
    // frames)"; an unchecked path never does.
    return path.checked;
}

bool checkMatches(const std::vector<PathCheck> &paths) {
    // Unchecked paths are passed over and cannot fail the check, but at least one path must have
    // been checked: with none, any stays false and so does the answer.
    bool any = false;
    for (const PathCheck &path : paths) {
        if (path.checked && !pathMatches(path)) {
            return false;
        }
        any = any || path.checked;
    }
    return any;
}

std::string checkVerdict(const std::vector<PathCheck> &paths, const std::string &diffPath) {
    std::string line =
        checkMatches(paths) ? "matches the reference: " : "differs from the reference: ";
    // These point into paths, which the caller keeps unchanged for the length of the call.
    std::vector<const PathCheck *> checked;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        line += (i > 0 ? ", " : "") + pathText(paths[i]);
        if (paths[i].checked) {
            checked.push_back(&paths[i]);
        }
    }
    line += "; a frame may have at most " + std::to_string(checkMostOffPixels) +
            " pixels more than " + std::to_string(checkChannelLevels) + " levels outside the range";
    // With fewer than two checked paths there is nothing to compare. When oneStack holds, the loop
    // below stops after the first checked path and leaves its name off; otherwise each stack is
    // written after its path's name.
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
