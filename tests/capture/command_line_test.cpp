// The command line as a library, with no display, GL context or codec: each
// row an argv, the parse's outcome, the one line it refuses with and the run
// it plans (mode, format and the settings the format's defaults fill in).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_budget.h"
#include "cli/options.h"
#include "cli/output_formats.h"

namespace {

struct Parsed {
    ParseResult result;
    std::string error;
    CaptureOptions options;
};

// Runs the parser on words as if they came from a shell, with the program's name put in as
// argv[0]. The words are taken by value because argv needs writable characters. The insertion has
// to come before the pointers are collected, since it moves the strings that they point into.
Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "logo-capture");
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    Parsed parsed;
    parsed.result =
        parseOptions(static_cast<int>(argv.size()), argv.data(), parsed.options, parsed.error);
    return parsed;
}

// What a run plans; -1: the format takes no such setting, or the mode none.
struct Plan {
    CaptureMode mode;
    AnimationFormat format;
    int effort;
    int quality;
    int width;
    int height;
};

TEST(CommandLine, RunsPlanTheirFormatAndItsDefaults) {
    using M = CaptureMode;
    using F = AnimationFormat;
    // The 1919x1080 row is one column short of the size at which the GIF's default effort drops
    // from 1 to 0, and the 3840x2160 row shows that an effort given by the user stays at any size
    // tried here. Quality 0 is a real setting, unlike -1. The same suffix .png means a still
    // picture without --animate and an APNG with it. In rows without an animation the format is a
    // filler.
    const struct {
        std::vector<std::string> argv;
        Plan plan;
    } cases[] = {
        {{"--out", "a.png"}, {M::single, F::gif, -1, -1, 300, 225}},
        {{"--steps", "0:3", "--out", "dir"}, {M::sequence, F::gif, -1, -1, 300, 225}},
        {{"--animate", "--out", "a.gif"}, {M::animation, F::gif, 1, -1, 300, 225}},
        // From 1920x1080 up the GIF's default effort codes once.
        {{"--animate", "-s", "1920x1080", "--out", "a.GIF"},
         {M::animation, F::gif, 0, -1, 1920, 1080}},
        {{"--animate", "-s", "1919x1080", "--out", "a.gif"},
         {M::animation, F::gif, 1, -1, 1919, 1080}},
        {{"--animate", "--effort", "7", "-s", "3840x2160", "--out", "a.gif"},
         {M::animation, F::gif, 7, -1, 3840, 2160}},
        // Lossless WebP at the first level past the fastest, lossy at cwebp's own method.
        {{"--animate", "--out", "a.webp"}, {M::animation, F::webp, 1, -1, 300, 225}},
        {{"--animate", "--quality", "50", "--out", "a.webp"},
         {M::animation, F::webp, 6, 50, 300, 225}},
        {{"--animate", "--out", "a.png"}, {M::animation, F::apng, 5, -1, 300, 225}},
        {{"--animate", "--effort=0", "--out", "dir/a.APNG"},
         {M::animation, F::apng, 0, -1, 300, 225}},
        {{"--animate", "--out", "a.mp4"}, {M::animation, F::mp4, 5, 70, 300, 225}},
        {{"--animate", "--quality", "0", "--effort", "9", "--out", "a.webm"},
         {M::animation, F::webm, 9, 0, 300, 225}},
        {{"--check"}, {M::check, F::gif, -1, -1, 300, 225}},
    };
    for (const auto &test : cases) {
        std::string row;
        for (const std::string &word : test.argv) {
            row += word + " ";
        }
        Parsed parsed = parse(test.argv);
        ASSERT_EQ(parsed.result, ParseResult::run) << row << parsed.error;
        const CaptureOptions &o = parsed.options;
        EXPECT_EQ(o.mode, test.plan.mode) << row;
        // The format means something only for an animation; a picture, a sequence or a check
        // chooses none from a suffix.
        if (o.mode == CaptureMode::animation) {
            EXPECT_EQ(o.format, test.plan.format) << row;
        }
        EXPECT_EQ(o.effort, test.plan.effort) << row;
        EXPECT_EQ(o.quality, test.plan.quality) << row;
        EXPECT_EQ(o.width, test.plan.width) << row;
        EXPECT_EQ(o.height, test.plan.height) << row;
        // The mode belongs to the condition: a format left in the options of another mode must not
        // make the run count as a video.
        EXPECT_EQ(writesVideo(o),
                  o.mode == M::animation && (o.format == F::mp4 || o.format == F::webm))
            << row;
    }
}

TEST(CommandLine, RefusalsSayWhyInOneLine) {
    // Several rows sit just past a limit: effort 10, loop 65536, a hold of 60.01. Others are
    // refused for their spelling although the number would do: 050 equals 50, and .5 and 1. lack a
    // digit on one side of the point. The hold of 99999999999 is too large for a 32-bit int and
    // must be refused, not wrapped into the range. A name that is nothing but a suffix, as in
    // dir/.apng, does not count as naming a file of that format.
    const struct {
        std::vector<std::string> argv;
        const char *error;
    } cases[] = {
        // What a format does not take follows from its row of the table.
        {{"--animate", "--quality", "50", "--out", "a.gif"},
         "--quality goes with --animate and a .webp, .mp4 or .webm file"},
        {{"--animate", "--quality", "50", "--out", "a.apng"},
         "--quality goes with --animate and a .webp, .mp4 or .webm file"},
        {{"--animate", "--dither", "--out", "a.png"},
         "--dither goes with --animate and a .gif file"},
        {{"--animate", "--background", "transparent", "--out", "a.mp4"},
         "--background transparent needs a .png picture or a .gif, .webp, .png or .apng animation: "
         "a .mp4 file has no alpha"},
        {{"--animate", "--out", "a.jpg"},
         "--out for --animate must name a .gif, .webp, .png, .apng, .mp4 or .webm file, not "
         "'a.jpg'"},
        {{"--animate", "--out", "dir/.apng"},
         "--out for --animate must name a .gif, .webp, .png, .apng, .mp4 or .webm file, not "
         "'dir/.apng'"},
        {{"--animate", "--out", "-"},
         "--out - writes one PNG picture to standard output; --steps and --animate need a "
         "directory or a .gif, .webp, .png, .apng, .mp4 or .webm file"},
        // A still picture or a sequence takes none of an animation's settings.
        {{"--quality", "5", "--out", "a.png"},
         "--quality goes with --animate and a .webp, .mp4 or .webm file"},
        {{"--steps", "0:2", "--dither", "--out", "dir"},
         "--dither goes with --animate and a .gif file"},
        {{"--effort", "3", "--out", "a.png"}, "--effort goes with --animate"},
        {{"--check", "--size", "600x450"},
         "--check renders the assembled logo at 300x225 and takes no --size"},
        {{"--animate", "--effort", "10", "--out", "a.png"},
         "--effort needs a whole number from 0 to 9, not '10'"},
        {{"--animate", "--step", "3", "--out", "a.gif"},
         "--step, --steps and --animate exclude each other"},
        {{"--step", "3"}, "--out is required (see --help)"},
        // How the flight plays: the hold in hundredths up to a minute, the
        // plays of the pictures, the rates of the videos.
        {{"--animate", "--hold", "1.234", "--out", "a.gif"},
         "--hold needs seconds from 0 to 60 with at most two decimals, not '1.234'"},
        {{"--animate", "--hold", "60.01", "--out", "a.gif"},
         "--hold needs seconds from 0 to 60 with at most two decimals, not '60.01'"},
        {{"--animate", "--hold", "-1", "--out", "a.gif"},
         "--hold needs seconds from 0 to 60 with at most two decimals, not '-1'"},
        {{"--animate", "--hold", ".5", "--out", "a.gif"},
         "--hold needs seconds from 0 to 60 with at most two decimals, not '.5'"},
        {{"--animate", "--hold", "1.", "--out", "a.gif"},
         "--hold needs seconds from 0 to 60 with at most two decimals, not '1.'"},
        {{"--animate", "--hold", "99999999999", "--out", "a.gif"},
         "--hold needs seconds from 0 to 60 with at most two decimals, not '99999999999'"},
        {{"--hold", "1", "--out", "a.png"}, "--hold goes with --animate"},
        {{"--check", "--hold", "0"},
         "--check renders the assembled logo at 300x225 and takes no --hold"},
        {{"--animate", "--loop", "65536", "--out", "a.webp"},
         "--loop needs a whole number from 0 to 65535, not '65536'"},
        {{"--animate", "--loop", "2", "--out", "a.mp4"},
         "--loop goes with --animate and a .gif, .webp, .png or .apng file"},
        {{"--animate", "--fps", "24", "--out", "a.mp4"}, "--fps needs 25, 30, 50 or 60, not '24'"},
        {{"--animate", "--fps", "050", "--out", "a.mp4"},
         "--fps needs 25, 30, 50 or 60, not '050'"},
        {{"--animate", "--fps", "30", "--out", "a.gif"},
         "--fps goes with --animate and a .mp4 or .webm file"},
        {{"--steps", "0:2", "--fps", "30", "--out", "dir"}, "--fps goes with --animate"},
        {{"--out", "a.png", "--max-bytes", "1M"}, "--max-bytes goes with --animate"},
        {{"--check", "--max-bytes", "1M"},
         "--check renders the assembled logo at 300x225 and takes no --max-bytes"},
    };
    for (const auto &test : cases) {
        Parsed parsed = parse(test.argv);
        // Not an ASSERT, so a row that fails does not hide the rows after it.
        EXPECT_EQ(parsed.result, ParseResult::usageError) << test.error;
        EXPECT_EQ(parsed.error, test.error);
    }
}

// The hold is read in hundredths of a second, whole seconds or one or two
// decimals; 1.5 s, for ever and 50 frames a second unless given.
TEST(CommandLine, HoldLoopAndRateAreRead) {
    // The decimals are read by place: 2.5 is 250 hundredths or 2500 ms, while 0.07 is 7 hundredths
    // or 70 ms and not 700. Zero plays stands for playing for ever, so --loop 1 is the way to play
    // once.
    const struct {
        std::vector<std::string> argv;
        int holdMilliseconds;
        int plays;
        int framesPerSecond;
    } cases[] = {
        {{"--animate", "--out", "a.gif"}, 1500, 0, 50},
        {{"--animate", "--hold", "0", "--loop", "1", "--out", "a.gif"}, 0, 1, 50},
        {{"--animate", "--hold", "2.5", "--loop", "65535", "--out", "a.webp"}, 2500, 65535, 50},
        {{"--animate", "--hold", "0.07", "--out", "a.apng"}, 70, 0, 50},
        {{"--animate", "--hold", "60", "--fps", "25", "--out", "a.mp4"}, 60000, 0, 25},
        {{"--animate", "--hold=60.00", "--fps=60", "--out", "a.webm"}, 60000, 0, 60},
    };
    for (const auto &test : cases) {
        Parsed parsed = parse(test.argv);
        // The third word serves as the row's label; the shortest row has exactly three, so the
        // index stays in range.
        ASSERT_EQ(parsed.result, ParseResult::run) << test.argv[2] << parsed.error;
        EXPECT_EQ(parsed.options.holdMilliseconds, test.holdMilliseconds) << test.argv[2];
        EXPECT_EQ(parsed.options.plays, test.plays) << test.argv[2];
        EXPECT_EQ(parsed.options.framesPerSecond, test.framesPerSecond) << test.argv[2];
    }
}

TEST(CommandLine, EveryFormatRowIsReachedByItsSuffixes) {
    for (AnimationFormat format :
         {AnimationFormat::gif, AnimationFormat::webp, AnimationFormat::apng, AnimationFormat::mp4,
          AnimationFormat::webm}) {
        // The row looked up for a format must carry that format itself, which catches a table
        // whose rows are out of step with the enumeration.
        const AnimationFormatRow &row = animationFormatRow(format);
        EXPECT_EQ(row.format, format);
        for (const char *suffix : row.suffixes) {
            // A format with fewer suffixes than the array has places fills the rest with null,
            // which must not be appended to a string.
            if (suffix != nullptr) {
                const AnimationFormatRow *found = animationFormatOf(std::string("flight") + suffix);
                ASSERT_NE(found, nullptr) << suffix;
                EXPECT_EQ(found->format, format) << suffix;
            }
        }
    }
}

TEST(CommandLine, HelpNamesTheDefaultSize) {
    EXPECT_NE(usageText().find("(default " + std::to_string(defaultWidth) + "x" +
                               std::to_string(defaultHeight) + ")"),
              std::string::npos);
}

TEST(ByteBudget, SizesAreReadInTheirUnits) {
    // K, M and G count in thousands and the forms with an i in 1024s: 10M is 10,000,000, while 8mi
    // is 8 * 1,048,576 = 8,388,608, in small letters too. 1000G is still taken and 1001G is not.
    // Zero is refused, which leaves 0 free to mark the refused rows here.
    const struct {
        const char *text;
        long long bytes;  // 0: refused
    } cases[] = {
        {"1", 1},
        {"500K", 500000},
        {"10M", 10000000},
        {"8mi", 8388608},
        {"2G", 2000000000},
        {"1Gi", 1073741824},
        {"1000G", 1000000000000},
        {"0", 0},
        {"1001G", 0},
        {"10MB", 0},
        {"1.5M", 0},
        {"M", 0},
        {"-5K", 0},
        {"10 M", 0},
    };
    for (const auto &test : cases) {
        Parsed parsed = parse({"--animate", "--max-bytes", test.text, "--out", "a.gif"});
        if (test.bytes == 0) {
            EXPECT_EQ(parsed.result, ParseResult::usageError) << test.text;
            // rfind with position 0 can match only at the start, so this tests the beginning of
            // the message and leaves the rest of its wording open.
            EXPECT_EQ(parsed.error.rfind("--max-bytes needs a byte count", 0), 0u) << parsed.error;
        } else {
            ASSERT_EQ(parsed.result, ParseResult::run) << test.text << parsed.error;
            EXPECT_EQ(parsed.options.maxBytes, test.bytes) << test.text;
        }
    }
}

// The size ladder keeps the asked shape from 16 pixels across; the quality
// ladder goes from 0 to the asked quality.
TEST(ByteBudget, LaddersEndAtWhatWasAsked) {
    Parsed sized = parse({"--animate", "--size", "64x48", "--max-bytes", "1M", "--out", "a.gif"});
    std::vector<BudgetTry> ladder = budgetLadder(sized.options);
    // One rung for each width from 16 to 64: 64 - 16 + 1 = 49. The height follows the asked shape,
    // so width 17 gives 17 * 48 / 64 = 12.75.
    ASSERT_EQ(ladder.size(), 49u);
    EXPECT_EQ(ladder.front().label, "16x12");
    EXPECT_EQ(ladder[1].label, "17x13");  // 12.75 rounded
    EXPECT_EQ(ladder.back().label, "64x48");
    EXPECT_EQ(ladder.back().options.height, 48);

    Parsed wide =
        parse({"--animate", "--size", "1920x1080", "--max-bytes", "1M", "--out", "a.apng"});
    EXPECT_EQ(budgetLadder(wide.options)[0].label, "16x9");

    Parsed thin = parse({"--animate", "--size", "10x300", "--max-bytes", "1M", "--out", "a.webp"});
    std::vector<BudgetTry> narrow = budgetLadder(thin.options);
    // The asked width of 10 is already below the 16 at which the ladder would begin, so the asked
    // size itself is the only rung.
    ASSERT_EQ(narrow.size(), 1u);
    EXPECT_EQ(narrow[0].label, "10x300");

    Parsed lossy = parse({"--animate", "--max-bytes", "1M", "--out", "a.mp4"});
    std::vector<BudgetTry> qualities = budgetLadder(lossy.options);
    // An .mp4 has a quality, 70 by default, so the ladder varies that from 0 to 70, which makes 71
    // rungs, and keeps the size at 300 across.
    ASSERT_EQ(qualities.size(), 71u);
    EXPECT_EQ(qualities.front().label, "quality 0");
    EXPECT_EQ(qualities.back().options.quality, 70);
    EXPECT_EQ(qualities.back().options.width, 300);
}

// The bisection over made-up sizes: what it chooses, what it found over the
// budget and how many tries it took.
TEST(ByteBudget, TheBisectionFindsTheHighestTryThatFits) {
    // In rising order, as a bisection needs: once a rung is over the budget, the rungs above it
    // are taken to be over as well.
    const std::vector<long long> sizes = {10, 20, 30, 40, 50, 60, 70, 80};
    // Take the budget of 45. Rung 7 (80 bytes) is over and rung 0 (10) fits; halving between them,
    // rounded down, tries rung 3 (40, fits), rung 5 (60, over) and rung 4 (50, over). That leaves
    // 3 chosen and 4 just over it after five tries. A size equal to the budget fits, as the rows
    // for 80, 70 and 10 show. An index of -1 means there is no such rung.
    const struct {
        long long budget;
        long chosen;
        long over;
        int tries;
    } cases[] = {
        {80, 7, -1, 1},                  // the asked try fits: one try
        {100, 7, -1, 1}, {9, -1, 0, 2},  // nothing fits: the top and the bottom
        {10, 0, 1, 4},   {45, 3, 4, 5}, {79, 6, 7, 5}, {70, 6, 7, 5},
    };
    for (const auto &test : cases) {
        std::vector<std::size_t> made;
        BudgetChoice choice;
        ASSERT_TRUE(searchBudget(
            sizes.size(), test.budget,
            [&](std::size_t index, long long &bytes) {
                made.push_back(index);
                bytes = sizes[index];
                // True says that the try could be made, not that it fits; the search compares the
                // bytes with the budget itself.
                return true;
            },
            choice));
        EXPECT_EQ(choice.chosen, test.chosen) << test.budget;
        EXPECT_EQ(choice.over, test.over) << test.budget;
        EXPECT_EQ(choice.tries, test.tries) << test.budget;
        // The callback must run once for each try counted, since in a real search a try stands for
        // making a whole file.
        EXPECT_EQ(made.size(), static_cast<std::size_t>(test.tries)) << test.budget;
        // Without this guard a choice of -1 would turn into a huge index once it is cast to an
        // unsigned type.
        if (test.chosen >= 0) {
            EXPECT_EQ(choice.chosenBytes, sizes[static_cast<std::size_t>(test.chosen)]);
        }
        if (test.over >= 0) {
            EXPECT_EQ(choice.overBytes, sizes[static_cast<std::size_t>(test.over)]);
        }
    }
    // A ladder of one rung, and a try that fails: the search stops there.
    BudgetChoice one;
    // Top and bottom are the same rung here. Its 9 bytes exceed the budget of 5, so nothing is
    // chosen and rung 0 is reported as over.
    ASSERT_TRUE(searchBudget(
        1, 5, [](std::size_t, long long &bytes) { return bytes = 9, true; }, one));
    EXPECT_EQ(one.chosen, -1);
    EXPECT_EQ(one.over, 0);
    int calls = 0;
    BudgetChoice failing;
    // The first call returns true with 50 bytes, over the budget of 45, so the search has to go
    // on. The second returns false, since ++calls is then 2, and a third call would show that the
    // failure was ignored.
    EXPECT_FALSE(searchBudget(
        sizes.size(), 45, [&](std::size_t, long long &bytes) { return bytes = 50, ++calls < 2; },
        failing));
    EXPECT_EQ(calls, 2);
}

}  // namespace
