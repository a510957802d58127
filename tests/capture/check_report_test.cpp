// The verdict of logo-capture --check without GL: which pixels count as off,
// where the share allowed ends, the difference picture, and the one line with
// its numbers, tolerance and stack. Display-free.
#include <gtest/gtest.h>

#include <vector>

#include "check_report.h"
#include "picture_compare.h"

namespace {

// A 200-pixel grey picture; a pixel of the copy is changed in one channel.
const long pixelCount = 200;

std::vector<unsigned char> grey() { return std::vector<unsigned char>(pixelCount * 3, 100); }

struct OffCase {
    int change;    // added to the green channel of the pixels changed
    long changed;  // how many pixels, from the first
    long off;
    bool matches;
};

const OffCase offCases[] = {
    {0, 0, 0, true},
    // 16 levels are within the tolerance, 17 are not, either way.
    {16, 200, 0, true},
    {17, 1, 1, true},
    {-17, 1, 1, true},
    // 0.5% of 200 pixels is one pixel: one off matches, two do not.
    {17, 2, 2, false},
    {155, 200, 200, false},
};

TEST(ComparePictures, PixelsOffAndTheShareAllowed) {
    for (const OffCase &c : offCases) {
        std::vector<unsigned char> actual = grey();
        for (long pixel = 0; pixel < c.changed; ++pixel) {
            actual[pixel * 3 + 1] = static_cast<unsigned char>(100 + c.change);
        }
        PictureDifference difference = comparePictures(actual, grey(), pixelCount, nullptr);
        EXPECT_EQ(difference.pixels, pixelCount);
        EXPECT_EQ(difference.off, c.off) << c.change << " on " << c.changed;
        EXPECT_EQ(difference.matches, c.matches) << c.change << " on " << c.changed;
        EXPECT_EQ(difference.largest, c.change < 0 ? -c.change : c.change);
    }
}

TEST(ComparePictures, TheDifferencePictureShowsSmallDifferencesRedAndPixelsOffYellow) {
    std::vector<unsigned char> actual = grey();
    actual[0 * 3 + 2] = 103;  // 3 levels: dim red
    actual[1 * 3 + 0] = 200;  // 100 levels: off
    std::vector<unsigned char> diff;
    comparePictures(actual, grey(), pixelCount, &diff);
    ASSERT_EQ(diff.size(), std::size_t{pixelCount * 3});
    EXPECT_EQ((std::vector<unsigned char>(diff.begin(), diff.begin() + 9)),
              (std::vector<unsigned char>{12, 0, 0, 255, 255, 0, 0, 0, 0}));
}

TEST(CheckReport, StackNamesAreShortened) {
    StackName name =
        stackName("llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6", 4);
    EXPECT_EQ(name.renderer, "llvmpipe");
    EXPECT_EQ(name.version, "4.5");
    name = stackName("zink (llvmpipe (LLVM 15.0.6, 256 bits))", "2.1 Mesa 22.3.6", 0);
    EXPECT_EQ(name.renderer, "zink");
    EXPECT_EQ(name.version, "2.1");
    name = stackName(nullptr, "", 1);
    EXPECT_EQ(name.renderer, "unknown");
    EXPECT_EQ(name.version, "unknown");
}

TEST(CheckReport, GroupedNumbers) {
    const struct {
        long value;
        const char *text;
    } cases[] = {{0, "0"},          {999, "999"},           {1000, "1,000"},
                 {67500, "67,500"}, {1234567, "1,234,567"}, {-1277, "-1,277"}};
    for (const auto &c : cases) {
        EXPECT_EQ(groupedNumber(c.value), c.text);
    }
}

TEST(CheckReport, OneLineForEachVerdict) {
    StackName llvmpipe{"llvmpipe", "4.5", 4};
    StackName softpipe{"softpipe", "3.3", 0};
    PictureDifference none{67500, 0, 0, true};
    PictureDifference few{67500, 12, 40, true};
    PictureDifference many{67500, 1277, 200, false};
    PictureDifference edges{67500, 506, 90, false};
    EXPECT_EQ(checkVerdict(none, llvmpipe, "logo-check-diff.png"),
              "matches the reference: 0 of 67,500 pixels off by more than 16 levels "
              "(0.5% allowed; llvmpipe, OpenGL 4.5, 4 samples)");
    EXPECT_EQ(checkVerdict(few, softpipe, ""),
              "matches the reference: 12 of 67,500 pixels off by more than 16 levels "
              "(0.5% allowed; softpipe, OpenGL 3.3, 1 sample)");
    EXPECT_EQ(checkVerdict(many, llvmpipe, "logo-check-diff.png"),
              "differs: 1,277 of 67,500 pixels (1.9%) off by more than 16 levels "
              "(0.5% allowed; llvmpipe, OpenGL 4.5, 4 samples); "
              "difference picture written to logo-check-diff.png");
    EXPECT_EQ(checkVerdict(edges, llvmpipe, ""),
              "differs: 506 of 67,500 pixels (0.75%) off by more than 16 levels "
              "(0.5% allowed; llvmpipe, OpenGL 4.5, 4 samples)");
}

}  // namespace
