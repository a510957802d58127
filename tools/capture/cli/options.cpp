// Strict parsing of logo-capture's options through getopt_long: one table row
// per option gives its names, its value, its help text and the function that
// checks and stores the value. Every number is checked for sign, digits and
// range, every option may be given once, and combinations that cannot both
// hold are refused, each with one line naming the problem.
#include "cli/options.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/memory_budget.h"
#include "cli/output_formats.h"

namespace {

// The ceiling for every count read by parseCount. It equals the largest int, so parseSize and
// parseSetting can narrow an accepted long to int without losing anything.
const long maxCount = INT_MAX;

// A whole number from 0 to maxCount, digits only: no sign, no spaces, no suffix.
bool parseCount(const std::string &text, long &value) {
    // 2147483647 has ten digits, so longer text is either out of range or padded with zeros
    // ("00000000005" is refused too). Ten digits always fit the long long used below.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    // strtoll by itself would skip leading spaces, take a sign and stop quietly at the first odd
    // character, so the whole text is checked for digits before it is converted.
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    errno = 0;
    long long parsed = std::strtoll(text.c_str(), nullptr, 10);
    // Ten digits can still exceed the limit: "2147483648" passes the digit test and is refused
    // here. The caller's value is written only on success.
    if (errno != 0 || parsed > maxCount) {
        return false;
    }
    value = static_cast<long>(parsed);
    return true;
}

// An encoder setting from 0 to most into setting, or a line saying why not.
bool parseSetting(const std::string &text, const char *name, long most, int &setting,
                  std::string &error) {
    // No sign gets through parseCount, so a setting given on the command line is never negative.
    // That leaves negative numbers free to mean "not given", which checkAnimationOptions relies on
    // for the quality and the effort.
    long value = 0;
    if (!parseCount(text, value) || value > most) {
        error = std::string("--") + name + " needs a whole number from 0 to " +
                std::to_string(most) + ", not '" + text + "'";
        return false;
    }
    setting = static_cast<int>(value);
    return true;
}

// Seconds with at most two decimals ("1.5", "0", "2.25"), the hundredths a
// GIF counts in, as milliseconds up to most.
bool parseSeconds(const std::string &text, long most, int &milliseconds) {
    // Splits at the first point only, so a second one ends up in the fraction and fails its digit
    // test.
    std::size_t point = text.find('.');
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    long whole = 0;
    long hundredths = 0;
    // An empty part fails parseCount, so ".5" and "1." are both refused; a missing fraction is
    // fine only when there is no point at all.
    if (!parseCount(text.substr(0, point), whole) || fraction.size() > 2 ||
        (point != std::string::npos && !parseCount(fraction, hundredths))) {
        return false;
    }
    // One decimal counts tenths, two count hundredths: "1.5" gives 50 hundredths and 1500 ms,
    // "2.05" gives 5 hundredths and 2050 ms.
    hundredths *= fraction.size() == 1 ? 10 : 1;
    // The whole seconds are compared first, so that the multiplication by 1000 works on a small
    // number and cannot overflow a 32-bit long. With most at 60000, "60" passes and "60.01"
    // (60010) does not.
    if (whole > most / 1000 || whole * 1000 + hundredths * 10 > most) {
        return false;
    }
    milliseconds = static_cast<int>(whole * 1000 + hundredths * 10);
    return true;
}

// Compares without regard to the case of text. Only text is lowered, so word must be written in
// lower case or it can never match. The lengths must agree as well, so a mere prefix is no match.
bool sameWord(const std::string &text, const char *word) {
    std::size_t n = std::strlen(word);
    if (text.size() != n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char holds for
        // bytes from 0x80 up where char is signed; hence the cast.
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) {
            return false;
        }
    }
    return true;
}

// A byte count with an optional unit: K, M or G for thousands, millions or
// billions, KI, MI or GI for powers of 1024, in any case; from 1 to 1T.
bool parseByteCount(const std::string &text, long long &bytes) {
    // Whatever follows the leading digits must be a unit as a whole. "8MI" splits into 8 and "MI"
    // and gives 8388608, while "1.5M" leaves ".5M", which matches no unit.
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    // parseCount caps the count at 2147483647, so even with the largest scale, 1024 cubed, the
    // product stays near 2.3e18 and fits a long long.
    long count = 0;
    if (digits == 0 || !parseCount(text.substr(0, digits), count)) {
        return false;
    }
    const struct {
        const char *unit;
        long long scale;
    } units[] = {{"", 1},
                 {"k", 1000},
                 {"m", 1000000},
                 {"g", 1000000000},
                 {"ki", 1024},
                 {"mi", 1024LL * 1024},
                 {"gi", 1024LL * 1024 * 1024}};
    // The first row's empty unit matches a plain number. Units are compared whole, so the order of
    // the rows does not matter and "k" cannot catch "ki".
    for (const auto &unit : units) {
        if (sameWord(text.substr(digits), unit.unit)) {
            bytes = count * unit.scale;
            // The range is tested after scaling: "0" fails, "1000G" is exactly the upper limit and
            // "1001G" is beyond it. bytes is already written when the range refuses it, so a
            // caller must look at the result first.
            return bytes >= 1 && bytes <= 1000000000000LL;
        }
    }
    return false;
}

// Splits at the first lower-case x; "300x225x2" leaves "225x2" for the height, which fails the
// digit test. Both sides must be good before either is stored, so a refused size leaves the old
// one whole.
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

// Parses straight into options, so a refused range may leave some fields changed; that does no
// harm because a refusal ends the parsing. Without a second colon stepStride keeps the value it
// had.
bool parseRange(const std::string &text, CaptureOptions &options) {
    std::size_t first = text.find(':');
    if (first == std::string::npos) {
        return false;
    }
    std::size_t second = text.find(':', first + 1);
    // The middle part runs up to the second colon or to the end: in "0:10:5" the colons are at 1
    // and 4, so two characters, "10", are taken.
    std::string to = text.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                        : second - first - 1);
    if (!parseCount(text.substr(0, first), options.firstStep) ||
        !parseCount(to, options.lastStep)) {
        return false;
    }
    // A stride of 0 must be stopped here, since the --steps row divides by it to count the files.
    // A third colon lands in this last part and fails the digit test.
    if (second != std::string::npos &&
        (!parseCount(text.substr(second + 1), options.stepStride) || options.stepStride < 1)) {
        return false;
    }
    return options.firstStep <= options.lastStep;
}

// Returns -1 for anything that is not a hex digit, which parseBackground tests before it combines
// two digits into a byte.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool parseBackground(const std::string &text, CaptureOptions &options) {
    if (sameWord(text, "black")) {
        options.background = BackgroundKind::black;
        return true;
    }
    if (sameWord(text, "transparent")) {
        options.background = BackgroundKind::transparent;
        return true;
    }
    // The exact length of seven is what lets the loop below read positions 1 to 6 without further
    // checks.
    if (text.size() != 7 || text[0] != '#') {
        return false;
    }
    // Channel i takes the characters at 1 + 2i and 2 + 2i, so "#1080ff" gives 16, 128 and 255. The
    // kind of background changes only after all three channels have parsed.
    for (std::size_t i = 0; i < 3; ++i) {
        int high = hexDigit(text[1 + 2 * i]);
        int low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) {
            return false;
        }
        options.backgroundColour[i] = static_cast<unsigned char>(high * 16 + low);
    }
    options.background = BackgroundKind::colour;
    return true;
}

// Checks value and stores it in options; false with error set when it is bad.
using ApplyOption = bool (*)(const std::string &value, CaptureOptions &options, std::string &error);

// One row feeds several places: parseOptions builds getopt_long's tables from the names and from
// whether there is a valueName, usageText prints the row, and the messages quote its long name.
// The field apply is a plain function pointer, so its lambdas cannot capture anything.
struct OptionRow {
    const char *name;       // the long name, without "--"
    char shortName;         // 0: none
    const char *valueName;  // shown in --help; nullptr: the option takes no value
    const char *help;       // lines for --help, separated by '\n'
    ApplyOption apply;      // nullptr for --help and --version, which main handles
};

// The order here is the order of --help, and a row's index is also its place in the seen array.
// Rows may be moved freely because the checks find them by name, but renaming one means changing
// the rowNamed calls that use it.
const OptionRow optionTable[] = {
    {"step", 0, "N",
     "the picture after N idle steps of the flight\n"
     "(default 237, the assembled logo; 0 is the\n"
     "scatter); --out FILE.png, or - for standard output",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         if (!parseCount(value, options.step)) {
             error = "--step needs a whole number from 0 to 2147483647, not '" + value + "'";
             return false;
         }
         return true;
     }},
    {"steps", 0, "A:B[:S]",
     "steps A, A+S, ... up to B (S defaults to 1; at\n"
     "most 10000 files) as DIR/step-NNNN.png, NNNN at\n"
     "least 4 digits and as wide as the largest step;\n"
     "--out DIR, an existing directory",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         if (!parseRange(value, options)) {
             error = "--steps needs A:B or A:B:S with whole numbers, A <= B and S >= 1, not '" +
                     value + "'";
             return false;
         }
         // Counts both ends: 0:10:3 gives 10 / 3 + 1 = 4 files, for steps 0, 3, 6 and 9.
         // parseRange has already made sure that the difference is not negative and the stride is
         // not zero.
         long files = (options.lastStep - options.firstStep) / options.stepStride + 1;
         if (files > maxSequenceFiles) {
             error = "--steps " + value + " would write " + std::to_string(files) +
                     " files; at most " + std::to_string(maxSequenceFiles) + " are allowed";
             return false;
         }
         return true;
     }},
    {"animate", 0, nullptr,
     "the whole flight, steps 0 to 237, as one\n"
     "animated GIF, WebP or PNG, or a video; --out\n"
     "FILE.gif, FILE.webp, FILE.png or FILE.apng\n"
     "(animated PNG), FILE.mp4 (H.264) or FILE.webm\n"
     "(VP9); a step every 20 ms, 4.74 s in all, then\n"
     "the assembled logo held (see --hold)",
     [](const std::string &, CaptureOptions &, std::string &) { return true; }},
    {"restarts", 0, "K",
     "show the flight after K presses of space, that\n"
     "is the scatter number K+1 of a run (default 0,\n"
     "at most 1000000)",
     // Each restart replays a scatter; a million of them still take well under a second.
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         if (!parseCount(value, options.restarts) || options.restarts > 1000000) {
             error = "--restarts needs a whole number from 0 to 1000000, not '" + value + "'";
             return false;
         }
         return true;
     }},
    {"size", 's', "WxH",
     "picture size in pixels (default 300x225); the\n"
     "view keeps its 4:3 frustum and stretches, as\n"
     "the window does",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         if (!parseSize(value, options.width, options.height)) {
             error = "--size needs WxH with whole numbers of at least 1, not '" + value + "'";
             return false;
         }
         return true;
     }},
    {"background", 0, "COLOUR",
     "black (the default), transparent (RGBA pictures\n"
     "and animated PNG or WebP, a GIF with a\n"
     "transparent colour) or #RRGGBB",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         if (!parseBackground(value, options)) {
             error = "--background needs black, transparent or #RRGGBB, not '" + value + "'";
             return false;
         }
         return true;
     }},
    {"quality", 0, "Q",
     "with --animate to a .webp file: lossy frames at\n"
     "quality Q, 0 to 100 (default: lossless frames);\n"
     "to a .mp4 or .webm file: 0 to 100 (default 70),\n"
     "mapped to the codec's constant rate factor",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         // Only the range is checked here. Whether the format takes a quality depends on --out,
         // which may come later on the command line, so that test waits for checkAnimationOptions.
         return parseSetting(value, "quality", 100, options.quality, error);
     }},
    {"dither", 0, nullptr,
     "with --animate to a .gif file: an ordered dither\n"
     "over the palette, which turns the bands of smooth\n"
     "shading into a fine pattern (files up to 30%\n"
     "larger)",
     [](const std::string &, CaptureOptions &options, std::string &) {
         options.dither = true;
         return true;
     }},
    {"effort", 0, "E",
     "with --animate: how hard the encoder works, 0\n"
     "(fastest) to 9 (smallest files): cwebp's -z levels\n"
     "for lossless WebP, its -m 0 to 6 spread over 0 to 9\n"
     "for lossy WebP, x264's presets ultrafast to placebo,\n"
     "zlib's levels for animated PNG;\n"
     "for GIF, 0 codes each frame's unchanged pixels in\n"
     "their own colour, 1 to 4 also as holes, 5 to 9 both\n"
     "also with LZW's table kept when full, the shortest\n"
     "kept (the same pixels at every effort); default 1\n"
     "for lossless WebP, 6 for lossy, 5 for video and\n"
     "animated PNG, 1 for GIF (0 from 1920x1080 up)",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         return parseSetting(value, "effort", 9, options.effort, error);
     }},
    {"hold", 0, "SECONDS",
     "with --animate: how long the assembled logo is\n"
     "shown at the end, in every format, 0 to 60 with\n"
     "at most two decimals (default 1.5; 0: as long as\n"
     "any other frame, 20 ms)",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         if (!parseSeconds(value, 60000, options.holdMilliseconds)) {
             error =
                 "--hold needs seconds from 0 to 60 with at most two decimals, not '" + value + "'";
             return false;
         }
         return true;
     }},
    {"loop", 0, "N",
     "with --animate to a .gif, .webp, .png or .apng\n"
     "file: play the flight N times, 1 to 65535, or 0\n"
     "for ever (the default)",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         return parseSetting(value, "loop", 65535, options.plays, error);
     }},
    {"fps", 0, "N",
     "with --animate to a .mp4 or .webm file: 25, 30,\n"
     "50 (the default) or 60 frames a second; the\n"
     "flight keeps its time, each frame showing the\n"
     "step due then (25 shows every other step, 60\n"
     "shows one in five twice)",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         // Compares the text itself, so "030" or "25.0" is refused although the number would be
         // right, and atoi only ever sees one of the four literals.
         for (const char *rate : {"25", "30", "50", "60"}) {
             if (value == rate) {
                 options.framesPerSecond = std::atoi(rate);
                 return true;
             }
         }
         error = "--fps needs 25, 30, 50 or 60, not '" + value + "'";
         return false;
     }},
    {"memory", 0, "SIZE",
     "the memory the run may use, such as 1.5G or\n"
     "800M (K, M, G and T are powers of 1024, from 1M);\n"
     "the drawing processes, encoding threads and\n"
     "frames in flight are chosen to fit it, and a run\n"
     "that cannot is refused before it draws (default:\n"
     "LOGO_CAPTURE_MEMORY, else the memory cgroup's limit\n"
     "or the memory available, the smaller, less an\n"
     "eighth)",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         // This parser differs from the one for --max-bytes: it takes decimals, and K is 1024 here
         // but 1000 there. "1.5G" becomes 1610612736 bytes.
         if (!parseMemorySize(value, options.memory)) {
             error =
                 "--memory needs a size from 1M to 1024T such as 1.5G or 800M, not '" + value + "'";
             return false;
         }
         return true;
     }},
    {"max-bytes", 0, "SIZE",
     "with --animate: the best file of at most SIZE\n"
     "bytes (K, M, G: thousands, millions, billions;\n"
     "KI, MI, GI: powers of 1024): the highest\n"
     "quality for lossy WebP and video, else the\n"
     "largest size of the same shape, up to what the\n"
     "other options ask; each try a whole run, the\n"
     "choice said in one line",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         // Zero is refused, which leaves it to mean "no limit given": main calls fitToBudget only
         // when maxBytes is above 0.
         if (!parseByteCount(value, options.maxBytes)) {
             error = "--max-bytes needs a byte count from 1 to 1000G such as 500K, 10M or 8MI, "
                     "not '" +
                     value + "'";
             return false;
         }
         return true;
     }},
    {"out", 'o', "PATH",
     "where to write, required: a .png file, - (one\n"
     "PNG to standard output), a directory for --steps,\n"
     "a .gif, .webp, .png, .apng, .mp4 or .webm file\n"
     "for --animate; the extension in any case",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         // checkCombination reads an empty path as an --out that was not given, so an empty value
         // has to be refused here, where the two can still be told apart.
         if (value.empty()) {
             error = "--out needs a non-empty path";
             return false;
         }
         options.out = value;
         return true;
     }},
    {"check", 0, nullptr,
     "render six frames of the flight on this GL stack,\n"
     "offscreen and (with a display) in a window, and\n"
     "compare each with the references installed with\n"
     "the program: one line, exit 0 when no frame has\n"
     "more than 8 pixels beyond what sample patterns\n"
     "allow, 1 otherwise; --out FILE.png names the\n"
     "difference picture (default logo-check-diff.png\n"
     "on differs)",
     [](const std::string &, CaptureOptions &, std::string &) { return true; }},
    {"window", 0, nullptr,
     "with --check: the window path alone, through a\n"
     "real window on $DISPLAY as the demo draws, judged\n"
     "as it shows after its swap",
     [](const std::string &, CaptureOptions &options, std::string &) {
         options.window = true;
         return true;
     }},
    {"verbose", 'v', nullptr,
     "say on standard error the run's plan (its memory\n"
     "budget and where it comes from, the drawing\n"
     "processes, encoding threads, frames in flight and\n"
     "the expected peak) and where the GL stack grants\n"
     "less than the window; with --version, the renderer",
     [](const std::string &, CaptureOptions &options, std::string &) {
         options.verbose = true;
         return true;
     }},
    {"wait", 0, "SECONDS",
     "how long to wait for another run that is putting\n"
     "files into the same directory, 0 to 2147483647\n"
     "(default: as long as it takes); a wait past a\n"
     "second is said in one line, and one that runs\n"
     "out ends the run with status 1",
     [](const std::string &value, CaptureOptions &options, std::string &error) {
         if (!parseCount(value, options.waitSeconds)) {
             error =
                 "--wait needs a whole number of seconds from 0 to 2147483647, not '" + value + "'";
             return false;
         }
         return true;
     }},
    {"quiet", 'q', nullptr, "print nothing but errors",
     [](const std::string &, CaptureOptions &options, std::string &) {
         options.quiet = true;
         return true;
     }},
    {"help", 'h', nullptr, "this text", nullptr},
    {"version", 0, nullptr, "the name and version", nullptr},
};

const std::size_t optionCount = sizeof optionTable / sizeof optionTable[0];

// getopt_long's code for row i: its short letter, or a number beyond any letter.
int codeOf(std::size_t i) {
    // Codes from 256 up cannot collide with a letter or with the '?' and ':' that getopt_long
    // returns for errors. Row 0, "step", gets 256, while "size" is known by its letter 's'.
    return optionTable[i].shortName != 0 ? optionTable[i].shortName : 256 + static_cast<int>(i);
}

// The inverse of codeOf. It gives -1 for a code no row has, which is how refusal recognises an
// unknown letter.
int rowOf(int code) {
    for (std::size_t i = 0; i < optionCount; ++i) {
        if (codeOf(i) == code) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Callers use the result as an index into seen without testing it, so the name passed must be one
// in the table; -1 would reach outside the array.
int rowNamed(const char *name) {
    for (std::size_t i = 0; i < optionCount; ++i) {
        if (std::strcmp(optionTable[i].name, name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The message for a long option getopt_long did not take: unknown, or a
// prefix of more than one option.
std::string unknownLongOption(const std::string &word) {
    // Cuts off the two dashes and any "=value": "--st=5" leaves "st".
    std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos
                                                                          : word.find('=') - 2);
    std::string candidates;
    for (const OptionRow &row : optionTable) {
        // Comparing only as many characters as were typed makes this a prefix test, so "st"
        // collects both --step and --steps.
        if (std::strncmp(row.name, name.c_str(), name.size()) == 0) {
            candidates += (candidates.empty() ? "--" : ", --") + std::string(row.name);
        }
    }
    // A comma appears only once a second candidate has been added. An empty name, as in "--=5", is
    // a prefix of every row and is reported as unknown instead of listing them all.
    if (!name.empty() && candidates.find(',') != std::string::npos) {
        return "option '" + word + "' is ambiguous; it could be " + candidates;
    }
    return "unknown option '" + word + "' (see --help)";
}

// The message for what getopt_long refused with status '?' or ':'.
std::string refusal(int status, const char *word) {
    // getopt_long leaves in optopt the code of an option it knows but whose use is wrong, the
    // letter of an unknown short option, or 0 for a long one it could not match. The table is
    // asked first, so "-s" without its value is reported as "--size needs a value" and "--quiet=1"
    // as "--quiet takes no value".
    int row = rowOf(optopt);
    if (row >= 0) {
        std::string name = std::string("--") + optionTable[row].name;
        return status == ':' ? name + " needs a value" : name + " takes no value";
    }
    if (optopt != 0) {
        return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "' (see --help)";
    }
    return unknownLongOption(word);
}

// --check always renders the assembled logo at the reference's size on black,
// so the options that choose a picture have no place beside it.
bool checkStackCheckOptions(const bool *seen, CaptureOptions &options, std::string &error) {
    // The options not listed, such as --out, --window, --verbose, --quiet and --wait, stay allowed
    // with --check. A new option that affects the picture must be added to this list to be
    // refused.
    for (const char *name :
         {"step", "steps", "animate", "restarts", "size", "background", "quality", "effort",
          "dither", "hold", "loop", "fps", "memory", "max-bytes"}) {
        if (seen[rowNamed(name)]) {
            error = "--check renders the assembled logo at " + std::to_string(defaultWidth) + "x" +
                    std::to_string(defaultHeight) + " and takes no --" + name;
            return false;
        }
    }
    // Here --out is optional, so an empty path passes.
    if (!options.out.empty() && (options.out == "-" || !hasFileSuffix(options.out, ".png"))) {
        error = "--out with --check names the difference picture, a .png file, not '" +
                options.out + "'";
        return false;
    }
    options.mode = CaptureMode::check;
    return true;
}

// These small functions exist to be passed to animationSuffixes, which takes a plain function
// pointer and lists the suffixes of the rows it accepts.
bool takesQuality(const AnimationFormatRow &row) { return row.takesQuality; }
bool takesDither(const AnimationFormatRow &row) { return row.takesDither; }
bool takesLoop(const AnimationFormatRow &row) { return row.takesLoop; }
bool takesRate(const AnimationFormatRow &row) { return row.takesRate; }
bool anyFormat(const AnimationFormatRow &) { return true; }

// The refusal of a setting the format at hand does not take.
std::string goesWith(const char *option, bool (*takes)(const AnimationFormatRow &row)) {
    // The suffixes come from the format table, so the message keeps up with the formats without a
    // list of its own.
    return std::string(option) + " goes with --animate and a " + animationSuffixes(takes) + " file";
}

// The animation's kind of file from the extension of --out.
bool chooseAnimationFormat(CaptureOptions &options, std::string &error) {
    const AnimationFormatRow *row = animationFormatOf(options.out);
    if (row == nullptr) {
        error = "--out for --animate must name a " + animationSuffixes(anyFormat) + " file, not '" +
                options.out + "'";
        return false;
    }
    options.format = row->format;
    return true;
}

// What the animation's format takes of the options given, and its defaults
// for the rest.
bool checkAnimationOptions(const bool *seen, CaptureOptions &options, std::string &error) {
    // The row decides which settings are refused. --effort, --hold and --max-bytes have no test
    // here, so they are accepted with every animation format.
    const AnimationFormatRow &row = animationFormatRow(options.format);
    if (seen[rowNamed("quality")] && !row.takesQuality) {
        error = goesWith("--quality", takesQuality);
        return false;
    }
    if (options.dither && !row.takesDither) {
        error = goesWith("--dither", takesDither);
        return false;
    }
    if (seen[rowNamed("loop")] && !row.takesLoop) {
        error = goesWith("--loop", takesLoop);
        return false;
    }
    if (seen[rowNamed("fps")] && !row.takesRate) {
        error = goesWith("--fps", takesRate);
        return false;
    }
    if (options.background == BackgroundKind::transparent && !row.keepsAlpha) {
        error = "--background transparent needs a .png picture or a " +
                animationSuffixes([](const AnimationFormatRow &r) { return r.keepsAlpha; }) +
                " animation: a " + row.suffixes[0] + " file has no alpha";
        return false;
    }
    // A negative quality means none was given. It is settled before the effort because
    // defaultEffort receives these options and so sees the final quality. A row whose default is
    // -1 leaves it negative, which stands for no quality at all.
    if (options.quality < 0) {
        options.quality = row.defaultQuality;
    }
    if (options.effort < 0) {
        options.effort = row.defaultEffort(options);
    }
    return true;
}

// What cannot be checked one option at a time: the mode, the combinations and
// the kind of file --out names.
bool checkCombination(const bool *seen, CaptureOptions &options, std::string &error) {
    // The table's functions for --animate and --check store nothing, so seen is the only record
    // that they were given. It also tells an explicit value from an equal default, which the
    // stored options cannot.
    bool step = seen[rowNamed("step")];
    bool steps = seen[rowNamed("steps")];
    bool animate = seen[rowNamed("animate")];
    if ((step && steps) || (step && animate) || (steps && animate)) {
        error = "--step, --steps and --animate exclude each other";
        return false;
    }
    if (options.verbose && options.quiet) {
        error = "--verbose and --quiet exclude each other";
        return false;
    }
    // Comes before the tests of --window and of an empty --out, because --check allows the one and
    // does not need the other. It also sets the mode itself.
    if (seen[rowNamed("check")]) {
        return checkStackCheckOptions(seen, options, error);
    }
    if (options.window) {
        error = "--window goes with --check";
        return false;
    }
    if (options.out.empty()) {
        error = "--out is required (see --help)";
        return false;
    }
    // With neither --steps nor --animate the run draws one picture, whether or not --step was
    // given.
    options.mode = steps     ? CaptureMode::sequence
                   : animate ? CaptureMode::animation
                             : CaptureMode::single;
    // Tested ahead of the suffixes, so that "-" with --steps or --animate gets a message about
    // standard output and not one about a wrong file name.
    if (options.out == "-" && options.mode != CaptureMode::single) {
        error = "--out - writes one PNG picture to standard output; --steps and --animate "
                "need a directory or a " +
                animationSuffixes(anyFormat) + " file";
        return false;
    }
    // A sequence gets no test of --out here: its path must be an existing directory, which
    // runCapture checks on the file system before it draws.
    if (options.mode == CaptureMode::single && options.out != "-" &&
        !hasFileSuffix(options.out, ".png")) {
        error = "--out for one picture must name a .png file or -, not '" + options.out + "'";
        return false;
    }
    if (options.mode == CaptureMode::animation) {
        // The order matters: the second function looks up the row of options.format, which the
        // first one sets from the suffix.
        return chooseAnimationFormat(options, error) && checkAnimationOptions(seen, options, error);
    }
    // A still picture or a sequence takes none of an animation's settings.
    if (seen[rowNamed("quality")]) {
        error = goesWith("--quality", takesQuality);
        return false;
    }
    if (options.dither) {
        error = goesWith("--dither", takesDither);
        return false;
    }
    // Asks seen and not the values, since a default such as the hold of 1.5 seconds looks the same
    // as one typed in.
    for (const char *name : {"effort", "hold", "loop", "fps", "max-bytes"}) {
        if (seen[rowNamed(name)]) {
            error = std::string("--") + name + " goes with --animate";
            return false;
        }
    }
    return true;
}

}  // namespace

// Looks only at the part after the last slash and wants at least one character before the suffix:
// "out/a.PNG" passes for ".png", while "out/.png" does not. The suffix must be given in lower
// case, as sameWord requires.
bool hasFileSuffix(const std::string &path, const char *suffix) {
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t n = std::strlen(suffix);
    return name.size() > n && sameWord(name.substr(name.size() - n), suffix);
}

bool writesVideo(const CaptureOptions &options) {
    // The format is chosen only for an animation, so the mode has to be tested first; for other
    // modes the field says nothing about the run.
    return options.mode == CaptureMode::animation && animationFormatRow(options.format).video;
}

std::string usageText() {
    std::string text = "usage: logo-capture [--step N | --steps A:B[:S] |\n"
                       "                     --animate [--quality Q] [--effort E] [--dither]\n"
                       "                               [--hold SECONDS] [--loop N] [--fps N]\n"
                       "                               [--max-bytes SIZE]]\n"
                       "                    [--restarts K] [--size WxH] [--background COLOUR]\n"
                       "                    [--wait SECONDS] [--memory SIZE] --out PATH\n"
                       "       logo-capture --check [--window] [--out DIFF.png]\n"
                       "Renders the logo's scene offscreen (no display needed), or checks this\n"
                       "machine's GL stack against the reference picture.\n";
    const std::size_t column = 24;
    for (const OptionRow &row : optionTable) {
        // Both beginnings are eight characters wide, so the long names line up whether or not
        // there is a short letter.
        std::string names = row.shortName != 0 ? std::string("  -") + row.shortName + ", --"
                                               : std::string("      --");
        names += row.name;
        if (row.valueName != nullptr) {
            names += std::string(" ") + row.valueName;
        }
        // Keeps at least two spaces between the names and the help. "  -s, --size WxH" has 16
        // characters and is padded with 8, while "      --background COLOUR" has 25 and pushes its
        // help to the next line.
        names += names.size() + 2 > column ? "\n" + std::string(column, ' ')
                                           : std::string(column - names.size(), ' ');
        text += names;
        for (const char *line = row.help; *line != '\0';) {
            const char *end = std::strchr(line, '\n');
            std::size_t length =
                end != nullptr ? static_cast<std::size_t>(end - line) : std::strlen(line);
            text.append(line, length);
            text += '\n';
            line += length;
            // The indent is added only when a line break was found, ready for the line after it. A
            // help text must therefore not end in '\n', or the next option would start behind 24
            // stray spaces.
            if (*line == '\n') {
                ++line;
                text += std::string(column, ' ');
            }
        }
    }
    text += "Options take their value as --opt VALUE or --opt=VALUE, and may be shortened\n"
            "to any unambiguous prefix; each may be given once. Numbers are whole numbers,\n"
            "digits only, from 0 to 2147483647 unless a lower limit is given.\n"
            "Exit status: 0 done, 1 rendering or writing failed, 2 bad command line;\n"
            "with --check, 0 the picture matches, 1 it differs or cannot be made.\n";
    return text;
}

ParseResult parseOptions(int argc, char **argv, CaptureOptions &options, std::string &error) {
    std::vector<option> longOptions;
    // The leading ':' makes getopt_long tell a missing value (':') from an
    // unknown option ('?'), and opterr = 0 keeps its own messages quiet.
    std::string shortOptions = ":";
    for (std::size_t i = 0; i < optionCount; ++i) {
        const OptionRow &row = optionTable[i];
        // With a null flag pointer getopt_long returns the code itself, which rowOf turns back
        // into the row.
        longOptions.push_back({row.name, row.valueName != nullptr ? required_argument : no_argument,
                               nullptr, codeOf(i)});
        if (row.shortName != 0) {
            shortOptions += row.shortName;
            // A colon after a letter means that the option needs a value; with this table the
            // string becomes ":s:o:vqh".
            shortOptions += row.valueName != nullptr ? ":" : "";
        }
    }
    // getopt_long is given no count and stops at an entry of zeros.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    // getopt_long reorders the pointers it is given; the caller's stay as they are.
    std::vector<char *> args(argv, argv + argc);
    // The copy covers argc pointers only, so the null that ends argv is added again.
    args.push_back(nullptr);
    optind = 0;  // a full reset of getopt's state, so parsing can be repeated
    opterr = 0;
    // One flag for each row of the table, used for refusing repeats and later by checkCombination.
    bool seen[optionCount] = {};
    bool version = false;
    int status = 0;
    while ((status = getopt_long(argc, args.data(), shortOptions.c_str(), longOptions.data(),
                                 nullptr)) != -1) {
        int row = status == '?' || status == ':' ? -1 : rowOf(status);
        if (row < 0) {
            // After refusing a long option getopt_long has already moved past it, so the word to
            // quote is the one before optind. For a short option refusal goes by optopt and does
            // not use the word.
            error = refusal(status, args[static_cast<std::size_t>(optind - 1)]);
            return ParseResult::usageError;
        }
        const OptionRow &entry = optionTable[row];
        // All spellings of an option lead to the same row, so "-s 10x10 --size 20x20" counts as
        // giving it twice, and so does a shortened name.
        if (seen[row]) {
            error = std::string("--") + entry.name + " is given more than once";
            return ParseResult::usageError;
        }
        seen[row] = true;
        // Ends the parsing at once: whatever follows --help is not looked at, though a mistake
        // before it has already been reported.
        if (std::strcmp(entry.name, "help") == 0) {
            return ParseResult::help;
        }
        if (std::strcmp(entry.name, "version") == 0) {
            // Goes on reading, because main's printVersion also wants to know about --verbose,
            // which may come after --version.
            version = true;
            continue;
        }
        // optarg is null for an option without a value, and a std::string must not be built from a
        // null pointer. On a refusal the options read so far stay in place, so they are of use
        // only when the result is not usageError.
        if (!entry.apply(optarg != nullptr ? optarg : "", options, error)) {
            return ParseResult::usageError;
        }
    }
    // getopt_long normally moves words that are not options behind the others, so once the loop
    // ends optind points at the first of them. No such word is accepted, not even after "--".
    if (optind < argc) {
        error = std::string("unexpected argument '") + args[static_cast<std::size_t>(optind)] +
                "' (see --help)";
        return ParseResult::usageError;
    }
    // Returns before checkCombination, which would otherwise demand an --out that --version does
    // not need.
    if (version) {
        return ParseResult::version;
    }
    return checkCombination(seen, options, error) ? ParseResult::run : ParseResult::usageError;
}
