// The verdict of logo-capture --check without GL: which pixels count as off
// inside shapes and on edges, how many may be, the difference picture, and
// the one line with each path's numbers and the stack. Display-free.
#include <gtest/gtest.h>

#include <vector>

#include "cli/check_report.h"
#include "cli/difference_picture.h"
#include "encode/picture_compare.h"

namespace {

// A 40x30 picture: black, with a grey bar from column 10 to 29, rows 10 to 19,
// whose left edge column (9) is half covered, as a 4-sample stack draws it.
const int width = 40;
const int height = 30;
const unsigned char grey = 160;

std::vector<unsigned char> bar() {
    std::vector<unsigned char> picture(width * height * 3, 0);
    for (int y = 10; y < 20; ++y) {
        for (int x = 9; x < 30; ++x) {
            unsigned char value = x == 9 ? grey / 2 : grey;
            for (int channel = 0; channel < 3; ++channel) {
                picture[(y * width + x) * 3 + channel] = value;
            }
        }
    }
    return picture;
}

void paint(std::vector<unsigned char> &picture, int left, int top, int right, int bottom,
           unsigned char value) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                picture[(y * width + x) * 3 + channel] = value;
            }
        }
    }
}

struct RuleCase {
    const char *what;
    void (*change)(std::vector<unsigned char> &);
    int samples;
    long offInside;
    long offOnEdges;
    bool matches;
};

const RuleCase ruleCases[] = {
    {"the same picture", [](std::vector<unsigned char> &) {}, 4, 0, 0, true},
    // One sample of four more on the edge: 40 levels, within 16 + 160 / 4.
    {"the edge a sample further",
     [](std::vector<unsigned char> &p) { paint(p, 9, 10, 10, 20, grey * 3 / 4); }, 4, 0, 0, true},
    {"the edge a sample nearer",
     [](std::vector<unsigned char> &p) { paint(p, 9, 10, 10, 20, grey / 4); }, 4, 0, 0, true},
    // Two samples: 80 levels, beyond 56, on all ten rows of the edge.
    {"the edge two samples further",
     [](std::vector<unsigned char> &p) { paint(p, 9, 10, 10, 20, grey); }, 4, 0, 10, false},
    // Single-sampled, a sample is the whole pixel.
    {"a single-sampled edge a pixel further",
     [](std::vector<unsigned char> &p) { paint(p, 9, 10, 10, 20, grey); }, 1, 0, 0, true},
    // A stroke of 10x3 missing inside the bar, where the reference is flat.
    {"a missing 10x3 stroke", [](std::vector<unsigned char> &p) { paint(p, 15, 13, 25, 16, 0); }, 4,
     30, 0, false},
    {"16 levels inside the bar",
     [](std::vector<unsigned char> &p) { paint(p, 12, 12, 28, 18, grey + 16); }, 4, 0, 0, true},
    {"17 levels on three pixels",
     [](std::vector<unsigned char> &p) { paint(p, 14, 14, 17, 15, grey + 17); }, 4, 3, 0, true},
    {"17 levels on four pixels",
     [](std::vector<unsigned char> &p) { paint(p, 14, 14, 18, 15, grey + 17); }, 4, 4, 0, false},
};

TEST(ComparePictures, EdgesMayLieASampleApartAndNoStrokeMayGo) {
    for (const RuleCase &c : ruleCases) {
        std::vector<unsigned char> actual = bar();
        c.change(actual);
        std::vector<unsigned char> verdicts;
        PictureDifference difference =
            comparePictures(actual, bar(), width, height, c.samples, &verdicts);
        EXPECT_EQ(difference.pixels, long{width * height}) << c.what;
        EXPECT_EQ(difference.offInside, c.offInside) << c.what;
        EXPECT_EQ(difference.offOnEdges, c.offOnEdges) << c.what;
        EXPECT_EQ(difference.matches, c.matches) << c.what;
        long marked = 0;
        for (unsigned char verdict : verdicts) {
            marked += verdict != pixelWithin ? 1 : 0;
        }
        EXPECT_EQ(marked, c.offInside + c.offOnEdges) << c.what;
    }
}

TEST(ComparePictures, TheLargestDifference) {
    std::vector<unsigned char> actual = bar();
    actual[(12 * width + 12) * 3 + 2] = grey - 3;
    EXPECT_EQ(comparePictures(actual, bar(), width, height, 4, nullptr).largest, 3);
}

TEST(DifferencePicture, RenderReferenceAndDifferenceSideBySideAtTwiceTheSize) {
    std::vector<unsigned char> render = bar();
    paint(render, 15, 13, 25, 16, 0);
    std::vector<unsigned char> reference = bar();
    DifferenceRow row;
    row.path = "offscreen";
    row.render = &render;
    row.reference = &reference;
    row.difference = comparePictures(render, reference, width, height, 4, &row.verdicts);
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::vector<unsigned char> picture =
        differencePicture({row, row}, width, height, pictureWidth, pictureHeight);
    // Three panels of 80 across with four gaps of 8; two rows of a label and a panel.
    ASSERT_EQ(pictureWidth, 8 + 3 * (80 + 8));
    ASSERT_EQ(pictureHeight, 2 * (30 + 60) + 8);
    ASSERT_EQ(picture.size(), std::size_t(pictureWidth) * std::size_t(pictureHeight) * 3);
    auto at = [&](int panel, int x, int y) {
        int px = 8 + panel * 88 + x;
        int py = 30 + y;
        return std::vector<unsigned char>(picture.begin() + (py * pictureWidth + px) * 3,
                                          picture.begin() + (py * pictureWidth + px) * 3 + 3);
    };
    using Rgb = std::vector<unsigned char>;
    // The stroke's middle pixel (20, 14) at twice the size: black in the
    // render, grey in the reference, bright yellow (off inside) in the difference.
    EXPECT_EQ(at(0, 40, 28), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(1, 41, 29), (Rgb{grey, grey, grey}));
    EXPECT_EQ(at(2, 40, 28), (Rgb{255, 255, 0}));
    // Far from anything off the difference is black.
    EXPECT_EQ(at(2, 2, 2), (Rgb{0, 0, 0}));
}

TEST(CheckReport, RendererAndVersionInFull) {
    StackName name = stackName("zink (llvmpipe (LLVM 15.0.6, 256 bits))",
                               "4.6 (Compatibility Profile) Mesa 22.3.6", 4);
    EXPECT_EQ(name.renderer, "zink (llvmpipe (LLVM 15.0.6, 256 bits))");
    EXPECT_EQ(name.version, "4.6 (Compatibility Profile) Mesa 22.3.6");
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

PathCheck path(const char *name, long inside, long edges, int largest, const StackName &stack) {
    PathCheck check;
    check.name = name;
    check.checked = true;
    check.difference.pixels = 67500;
    check.difference.offInside = inside;
    check.difference.offOnEdges = edges;
    check.difference.largest = largest;
    check.difference.matches = inside + edges <= checkMostOffPixels;
    check.stack = stack;
    return check;
}

PathCheck notChecked(const char *name, const char *why) {
    PathCheck check;
    check.name = name;
    check.notChecked = why;
    return check;
}

TEST(CheckReport, OneLineNamingEachPath) {
    StackName llvmpipe{"llvmpipe (LLVM 15.0.6, 256 bits)",
                       "4.5 (Compatibility Profile) Mesa 22.3.6", 4};
    StackName softpipe{"softpipe", "3.3 (Compatibility Profile) Mesa 22.3.6", 0};
    const struct {
        std::vector<PathCheck> paths;
        const char *diffPath;
        const char *line;
    } cases[] = {
        {{path("offscreen", 0, 0, 0, llvmpipe), path("window", 0, 2, 1, llvmpipe)},
         "",
         "matches the reference: offscreen matches (0 off inside shapes, 0 on edges, largest "
         "difference 0 levels), window matches (0 off inside shapes, 2 on edges, largest "
         "difference 1 level); at most 3 pixels may be off; llvmpipe (LLVM 15.0.6, 256 bits), "
         "OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6, 4 samples"},
        {{path("offscreen", 0, 0, 0, softpipe), notChecked("window", "no display")},
         "d.png",
         "matches the reference: offscreen matches (0 off inside shapes, 0 on edges, largest "
         "difference 0 levels), window not checked (no display); at most 3 pixels may be off; "
         "softpipe, OpenGL 3.3 (Compatibility Profile) Mesa 22.3.6, 1 sample; difference "
         "picture written to d.png"},
        {{path("offscreen", 0, 0, 0, llvmpipe), path("window", 58892, 8608, 255, softpipe)},
         "d.png",
         "differs from the reference: offscreen matches (0 off inside shapes, 0 on edges, "
         "largest difference 0 levels), window differs (58,892 off inside shapes, 8,608 on "
         "edges, largest difference 255 levels); at most 3 pixels may be off; offscreen: "
         "llvmpipe (LLVM 15.0.6, 256 bits), OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6, 4 "
         "samples; window: softpipe, OpenGL 3.3 (Compatibility Profile) Mesa 22.3.6, 1 sample; "
         "difference picture written to d.png"},
        {{path("window", 4, 0, 17, llvmpipe)},
         "",
         "differs from the reference: window differs (4 off inside shapes, 0 on edges, largest "
         "difference 17 levels); at most 3 pixels may be off; llvmpipe (LLVM 15.0.6, 256 bits), "
         "OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6, 4 samples"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(checkVerdict(c.paths, c.diffPath), c.line);
    }
}

TEST(CheckReport, NoPathCheckedIsNoMatch) {
    EXPECT_FALSE(checkMatches({notChecked("offscreen", "x"), notChecked("window", "y")}));
}

}  // namespace
