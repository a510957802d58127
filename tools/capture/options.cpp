// Strict parsing of logo-capture's options: every number is checked for sign,
// digits and range, every option may be given once, and combinations that
// cannot both hold are refused, each with one line naming the problem.
#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The ceiling is INT_MAX because parseSize narrows its counts to int; a value within it also fits
// long on platforms where that has 32 bits.
const long maxCount = INT_MAX;

// A whole number from 0 to maxCount, digits only: no sign, no spaces, no suffix.
bool parseCount(const std::string &text, long &value) {
    // 2147483647 has ten digits, so longer text is refused unread, leading zeros included:
    // 00000000001 fails although it means 1. Ten digits cannot overflow the long long below.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    // strtoll would skip leading spaces, take a sign and stop quietly at a suffix such as 12px.
    // With digits alone let through, it can be called without an end pointer.
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    errno = 0;
    long long parsed = std::strtoll(text.c_str(), nullptr, 10);
    // Ten digits can still be too many: 2147483648 passes the length test and is refused here.
    if (errno != 0 || parsed > maxCount) {
        return false;
    }
    // Written only on success, so a refused text leaves the caller's value as it was.
    value = static_cast<long>(parsed);
    return true;
}

// Splits at the first x: 640x480 gives 640 and 480, while 1x2x3 leaves 2x3 for the height, which
// parseCount refuses. Both results are stored only once both are good. The upper limit depends on
// the OpenGL context and is checked in openOffscreenTarget.
bool parseSize(const std::string &text, int &width, int &height) {
    std::size_t x = text.find('x');
    long w = 0;
    long h = 0;
    if (x == std::string::npos || !parseCount(text.substr(0, x), w) ||
        !parseCount(text.substr(x + 1), h) || w < 1 || h < 1) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Parses straight into options, so a failure may leave some of the fields changed; the caller must
// then give up the run, as parseOptions does.
bool parseRange(const std::string &text, CaptureOptions &options) {
    std::size_t first = text.find(':');
    if (first == std::string::npos) {
        return false;
    }
    std::size_t second = text.find(':', first + 1);
    // For 10:50:5 the colons are at 2 and 5, so this takes 2 characters from position 3, "50".
    // Without a second colon it takes the rest.
    std::string to = text.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                        : second - first - 1);
    if (!parseCount(text.substr(0, first), options.firstStep) ||
        !parseCount(to, options.lastStep)) {
        return false;
    }
    // Without a second colon the stride keeps the value it came with. A stride of 0 must not pass:
    // sequenceName divides by it and the step loops would never advance.
    if (second != std::string::npos &&
        (!parseCount(text.substr(second + 1), options.stepStride) || options.stepStride < 1)) {
        return false;
    }
    // A equal to B is allowed and gives a single step.
    return options.firstStep <= options.lastStep;
}

bool endsWith(const std::string &text, const char *suffix) {
    std::size_t n = std::strlen(suffix);
    // The strict comparison refuses a bare ".png" and keeps the subtraction from wrapping on
    // shorter text. Case counts: a.PNG does not match.
    return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

const char *usageText() {
    return "usage: logo-capture [--step N | --steps A:B[:S] | --animate] [--restarts K]\n"
           "                    [--size WxH] --out PATH\n"
           "Renders the logo's scene offscreen (no display needed).\n"
           "  --step N        the picture after N idle steps of the flight (default 237,\n"
           "                  the assembled logo; 0 is the scatter); --out FILE.png\n"
           "  --steps A:B[:S] steps A, A+S, ... up to B (S defaults to 1) as\n"
           "                  DIR/step-NNNN.png; --out DIR, an existing directory\n"
           "  --animate       the whole flight, steps 0 to 237, as one animated GIF;\n"
           "                  --out FILE.gif\n"
           "  --restarts K    show the flight after K presses of space, that is the\n"
           "                  scatter number K+1 of a run (default 0)\n"
           "  --size WxH      picture size in pixels (default 300x225); the view keeps\n"
           "                  its 4:3 frustum and stretches, as the window does\n"
           "  --help          this text\n"
           "Exit status: 0 done, 1 rendering or writing failed, 2 bad command line.\n";
}

// Works in two passes: the loop checks each option by itself and stops at the first error, then
// the combinations are judged, so the order of options does not matter. After an error, options
// may be partly filled in.
ParseResult parseOptions(int argc, const char *const *argv, CaptureOptions &options,
                         std::string &error) {
    bool seenStep = false;
    bool seenSteps = false;
    bool seenAnimate = false;
    bool seenRestarts = false;
    bool seenSize = false;
    bool seenOut = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // Returns at once, so later arguments and missing options go unchecked; an error further
        // left is still reported first.
        if (name == "--help" || name == "-h") {
            return ParseResult::help;
        }
        bool *seen = name == "--step"       ? &seenStep
                     : name == "--steps"    ? &seenSteps
                     : name == "--animate"  ? &seenAnimate
                     : name == "--restarts" ? &seenRestarts
                     : name == "--size"     ? &seenSize
                     : name == "--out"      ? &seenOut
                                            : nullptr;
        if (seen == nullptr) {
            error = "unknown option '" + name + "' (see --help)";
            return ParseResult::usageError;
        }
        if (*seen) {
            error = name + " is given more than once";
            return ParseResult::usageError;
        }
        *seen = true;
        // The one option here without a value; it must leave before the next argument is taken as
        // one.
        if (name == "--animate") {
            continue;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return ParseResult::usageError;
        }
        // Advancing i keeps the value from being read as an option. It is taken even if it starts
        // with dashes, so in --step --out the second word is refused as a number.
        std::string value = argv[++i];
        if (name == "--step" && !parseCount(value, options.step)) {
            error = "--step needs a whole number from 0 to 2147483647, not '" + value + "'";
            return ParseResult::usageError;
        }
        // Each restart replays a scatter; a million of them still take well under a second.
        if (name == "--restarts" &&
            (!parseCount(value, options.restarts) || options.restarts > 1000000)) {
            error = "--restarts needs a whole number from 0 to 1000000, not '" + value + "'";
            return ParseResult::usageError;
        }
        if (name == "--steps" && !parseRange(value, options)) {
            error = "--steps needs A:B or A:B:S with whole numbers, A <= B and S >= 1, not '" +
                    value + "'";
            return ParseResult::usageError;
        }
        if (name == "--size" && !parseSize(value, options.width, options.height)) {
            error = "--size needs WxH with whole numbers of at least 1, not '" + value + "'";
            return ParseResult::usageError;
        }
        if (name == "--out") {
            if (value.empty()) {
                error = "--out needs a non-empty path";
                return ParseResult::usageError;
            }
            options.out = value;
        }
    }
    if ((seenStep && seenSteps) || (seenStep && seenAnimate) || (seenSteps && seenAnimate)) {
        error = "--step, --steps and --animate exclude each other";
        return ParseResult::usageError;
    }
    if (!seenOut) {
        error = "--out is required (see --help)";
        return ParseResult::usageError;
    }
    // Neither --steps nor --animate means one picture, whether or not --step was given.
    options.mode = seenSteps     ? CaptureMode::sequence
                   : seenAnimate ? CaptureMode::animation
                                 : CaptureMode::single;
    // A sequence has no suffix to check; runCapture tests that its path is a directory.
    if (options.mode == CaptureMode::single && !endsWith(options.out, ".png")) {
        error = "--out for one picture must name a .png file, not '" + options.out + "'";
        return ParseResult::usageError;
    }
    // Must come before the .gif test, which would refuse the same path with a less helpful
    // message.
    if (options.mode == CaptureMode::animation && endsWith(options.out, ".png")) {
        error = "animated PNG is not supported: this system's libpng has no APNG support; "
                "use a .gif file";
        return ParseResult::usageError;
    }
    if (options.mode == CaptureMode::animation && !endsWith(options.out, ".gif")) {
        error = "--out for --animate must name a .gif file, not '" + options.out + "'";
        return ParseResult::usageError;
    }
    return ParseResult::run;
}
