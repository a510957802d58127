// The verdict of logo-capture --check without GL: which pixels count as off
// inside shapes and on edges, how many may be, the difference picture, and
// the one line with each path's numbers and the stack. Display-free.
#include <gtest/gtest.h>

#include <vector>

#include "cli/check_pieces.h"
#include "cli/check_report.h"
#include "cli/difference_picture.h"
#include "encode/picture_compare.h"

namespace {

// A 40x30 picture: black, with a grey bar from column 10 to 29, rows 10 to 19,
// whose left edge column (9) is half covered, as a 4-sample stack draws it.
const int width = 40;
const int height = 30;
// Divisible by 4, so the coverages used below are whole numbers: a quarter is 40, a half 80, three
// quarters 120. Even grey + 9 = 169 still fits an unsigned char.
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

// Right and bottom are exclusive: 9, 10, 10, 20 is column 9 in rows 10 to 19, ten pixels. Nothing
// is clipped, so the caller must keep the rectangle within the picture.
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

// The reference's range for the bar: its left edge column lies anywhere from
// a quarter to three quarters covered, as the sample patterns put it.
std::vector<unsigned char> low() {
    std::vector<unsigned char> picture = bar();
    // Only this column differs between the two ends of the range, 40 here and 120 in high().
    // Elsewhere both ends are equal, which leaves a pixel one reference value and the tolerance
    // around it.
    paint(picture, 9, 10, 10, 20, grey / 4);
    return picture;
}

std::vector<unsigned char> high() {
    std::vector<unsigned char> picture = bar();
    paint(picture, 9, 10, 10, 20, grey * 3 / 4);
    return picture;
}

struct RuleCase {
    const char *what;
    void (*change)(std::vector<unsigned char> &);
    long offInside;
    long offOnEdges;
    bool matches;
};

// Two limits are tried from both sides. A pixel may lie 8 levels outside the range: the edge at
// 120 + 8 = 128 passes, while at 40 - 9 = 31 its ten pixels are off. A picture may have 8 pixels
// off: eight in a row still match, nine do not. Column 30 is black at both ends of the range, yet
// its ten pixels count as edge pixels because the grey bar is next to them.
const RuleCase ruleCases[] = {
    {"the picture in the middle of the range", [](std::vector<unsigned char> &) {}, 0, 0, true},
    {"the edge at the range's top and 8 levels more",
     [](std::vector<unsigned char> &p) { paint(p, 9, 10, 10, 20, grey * 3 / 4 + 8); }, 0, 0, true},
    {"the edge 9 levels below the range",
     [](std::vector<unsigned char> &p) { paint(p, 9, 10, 10, 20, grey / 4 - 9); }, 0, 10, false},
    // The whole bar a column further: its new column is far outside.
    {"the bar a pixel further",
     [](std::vector<unsigned char> &p) { paint(p, 30, 10, 31, 20, grey); }, 0, 10, false},
    // A stroke of 10x3 missing inside the bar, where the range is one value.
    {"a missing 10x3 stroke", [](std::vector<unsigned char> &p) { paint(p, 15, 13, 25, 16, 0); },
     30, 0, false},
    {"8 levels inside the bar",
     [](std::vector<unsigned char> &p) { paint(p, 12, 12, 28, 18, grey + 8); }, 0, 0, true},
    {"9 levels on eight pixels",
     [](std::vector<unsigned char> &p) { paint(p, 14, 14, 22, 15, grey + 9); }, 8, 0, true},
    {"9 levels on nine pixels",
     [](std::vector<unsigned char> &p) { paint(p, 14, 14, 23, 15, grey + 9); }, 9, 0, false},
};

std::vector<unsigned char> middle() {
    std::vector<unsigned char> picture = bar();
    paint(picture, 9, 10, 10, 20, grey / 2);
    return picture;
}

TEST(ComparePictures, APixelMayLieAnywhereInTheRangeAndLittleBeyond) {
    for (const RuleCase &c : ruleCases) {
        std::vector<unsigned char> actual = middle();
        c.change(actual);
        std::vector<unsigned char> verdicts;
        PictureDifference difference =
            comparePictures(actual, low(), high(), width, height, &verdicts);
        EXPECT_EQ(difference.pixels, long{width * height}) << c.what;
        EXPECT_EQ(difference.offInside, c.offInside) << c.what;
        EXPECT_EQ(difference.offOnEdges, c.offOnEdges) << c.what;
        EXPECT_EQ(difference.matches, c.matches) << c.what;
        // The verdicts are a second account of the same comparison, one entry a pixel. If they
        // disagreed with the counts, a picture drawn from them would show other pixels than the
        // numbers report.
        long marked = 0;
        for (unsigned char verdict : verdicts) {
            marked += verdict != pixelWithin ? 1 : 0;
        }
        EXPECT_EQ(marked, c.offInside + c.offOnEdges) << c.what;
    }
}

TEST(ComparePictures, TheLargestDifferenceAndWhereItLies) {
    std::vector<unsigned char> actual = middle();
    // One channel of one pixel, 157 instead of 160. Finding 3 shows that a channel is judged by
    // itself and not averaged with the others, and that a difference within the 8 levels allowed
    // is still recorded.
    actual[(12 * width + 13) * 3 + 2] = grey - 3;
    PictureDifference inside = comparePictures(actual, low(), high(), width, height, nullptr);
    EXPECT_EQ(inside.largest, 3);
    EXPECT_EQ(inside.largestX, 13);
    EXPECT_EQ(inside.largestY, 12);
    EXPECT_FALSE(inside.largestOnEdge);
    // A worse pixel on the edge column takes over from the first. Black is 80 away from the middle
    // but 40 below the range's lower end, and the distance to the range is what counts.
    paint(actual, 9, 17, 10, 18, 0);
    PictureDifference edge = comparePictures(actual, low(), high(), width, height, nullptr);
    EXPECT_EQ(edge.largest, grey / 4);
    EXPECT_EQ(edge.largestX, 9);
    EXPECT_EQ(edge.largestY, 17);
    EXPECT_TRUE(edge.largestOnEdge);
}

TEST(ComparePictures, TheBoxAroundThePixelsOff) {
    std::vector<unsigned char> actual = middle();
    paint(actual, 15, 13, 25, 16, 0);
    // A single pixel far from the stroke stretches the box. Its sides are inclusive: this pixel is
    // column 33 in row 25, so right and bottom are 33 and 25, not 34 and 26.
    paint(actual, 33, 25, 34, 26, 200);
    PictureDifference difference = comparePictures(actual, low(), high(), width, height, nullptr);
    EXPECT_EQ(difference.left, 15);
    EXPECT_EQ(difference.top, 13);
    EXPECT_EQ(difference.right, 33);
    EXPECT_EQ(difference.bottom, 25);
}

// A pixel's neighbourhood ends at the picture's side: the last column's
// right-hand neighbours are not the next row's first pixels.
TEST(ComparePictures, TheNeighbourhoodStopsAtTheRow) {
    std::vector<unsigned char> reference(width * height * 3, 0);
    // In memory this white pixel, index 200, comes right after (39, 4) at index 199. In the same
    // way the white pixel at (39, 20), index 839, comes right before (0, 21) at 840.
    paint(reference, 0, 5, 1, 6, 255);
    paint(reference, width - 1, 20, width, 21, 255);
    for (int x : {width - 1, 0}) {
        std::vector<unsigned char> actual = reference;
        // In the picture the changed pixel has only black around it, so it must count as inside. A
        // neighbourhood that ran on in memory would take in the white pixel at the opposite side
        // and call it an edge.
        int y = x == 0 ? 21 : 4;
        paint(actual, x, y, x + 1, y + 1, 100);
        PictureDifference difference =
            comparePictures(actual, reference, reference, width, height, nullptr);
        EXPECT_EQ(difference.offInside, 1) << "column " << x;
        EXPECT_EQ(difference.offOnEdges, 0) << "column " << x;
    }
}

// A piece map of the bar: the O (2) over the bar but its last column, the L
// (7), nothing elsewhere.
TEST(CheckPieces, ThePieceMostPixelsOffLieOnOrBeside) {
    std::vector<unsigned char> pieces(width * height, 0);
    for (int y = 10; y < 20; ++y) {
        for (int x = 9; x < 30; ++x) {
            pieces[y * width + x] = 2;
        }
    }
    for (int y = 10; y < 20; ++y) {
        pieces[y * width + 29] = 7;
    }
    auto off = [](std::initializer_list<int> at) {
        std::vector<unsigned char> verdicts(width * height, pixelWithin);
        for (int pixel : at) {
            verdicts[static_cast<std::size_t>(pixel)] = pixelOffInside;
        }
        return verdicts;
    };
    // The pixels beside the bar are in rows 9 and 20, where the map holds 0, and go to the O they
    // touch. In the third row two pixels lie on the L and one on the O. Those two also touch the
    // O's column 28, yet the L must win, so a pixel on a piece is not credited to the neighbouring
    // one.
    const struct {
        const char *what;
        std::vector<unsigned char> verdicts;
        const char *piece;
    } cases[] = {
        {"on the bar", off({12 * width + 12, 13 * width + 12}), "the O"},
        {"beside it, where the map shows nothing", off({9 * width + 20, 20 * width + 20}), "the O"},
        {"more on the L than on the O", off({11 * width + 29, 12 * width + 29, 12 * width + 12}),
         "the L"},
        {"far from any piece", off({2 * width + 2}), ""},
        {"nothing off", off({}), ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(mostOffPiece(c.verdicts, pieces, width, height), c.piece) << c.what;
    }
}

TEST(DifferencePicture, RenderReferenceAndDifferenceSideBySideAtTwiceTheSize) {
    std::vector<unsigned char> render = middle();
    paint(render, 15, 13, 25, 16, 0);
    std::vector<unsigned char> lowest = low();
    std::vector<unsigned char> highest = high();
    DifferenceRow row;
    row.path = "offscreen, the assembled logo";
    row.render = &render;
    row.low = &lowest;
    row.high = &highest;
    // The row holds pointers to the three pictures, so they are named variables that outlive the
    // call to differencePicture(), not temporaries. The verdicts must come from these same
    // pictures.
    row.difference = comparePictures(render, lowest, highest, width, height, &row.verdicts);
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::vector<unsigned char> picture =
        differencePicture({row, row}, width, height, pictureWidth, pictureHeight);
    // Three panels of 80 across with four gaps of 8; two rows of a label and a panel.
    ASSERT_EQ(pictureWidth, 8 + 3 * (80 + 8));
    ASSERT_EQ(pictureHeight, 2 * (30 + 60) + 8);
    ASSERT_EQ(picture.size(), std::size_t(pictureWidth) * std::size_t(pictureHeight) * 3);
    // Reads one pixel of a panel in the first row. Panels start 88 apart after a gap of 8, below
    // the label's 30 rows, and x and y count doubled pixels: panel 1 at (40, 28) is (136, 58) in
    // the whole picture.
    auto at = [&](int panel, int x, int y) {
        int px = 8 + panel * 88 + x;
        int py = 30 + y;
        return std::vector<unsigned char>(picture.begin() + (py * pictureWidth + px) * 3,
                                          picture.begin() + (py * pictureWidth + px) * 3 + 3);
    };
    using Rgb = std::vector<unsigned char>;
    // The stroke's middle pixel (20, 14) at twice the size: black in the
    // render, grey in the reference, bright yellow (off inside) in the
    // difference; the edge column in the reference at the range's middle.
    EXPECT_EQ(at(0, 40, 28), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(1, 41, 29), (Rgb{grey, grey, grey}));
    // Column 18 is the edge column 9 doubled. The panel has to show one value for a whole range,
    // here (40 + 120) / 2 = 80.
    EXPECT_EQ(at(1, 18, 24), (Rgb{grey / 2, grey / 2, grey / 2}));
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

// Makes a frame's result by hand, without comparing pictures. The place and the box are fixed,
// even for a frame with nothing off, so that the expected lines can quote (151, 92) and (40, 60)
// to (120, 170).
FrameCheck frame(const char *name, long inside, long edges, int largest, bool largestOnEdge) {
    FrameCheck check;
    check.name = name;
    PictureDifference &difference = check.difference;
    difference.pixels = 67500;
    difference.offInside = inside;
    difference.offOnEdges = edges;
    difference.largest = largest;
    difference.largestX = 151;
    difference.largestY = 92;
    difference.largestOnEdge = largestOnEdge;
    difference.left = 40;
    difference.top = 60;
    difference.right = 120;
    difference.bottom = 170;
    // Derived from the counts so that a frame cannot contradict itself: the 2 pixels of step 100
    // match, the 9 of step 70 do not.
    difference.matches = inside + edges <= checkMostOffPixels;
    return check;
}

PathCheck path(const char *name, std::vector<FrameCheck> frames, const StackName &stack) {
    PathCheck check;
    check.name = name;
    check.checked = true;
    check.frames = std::move(frames);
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
                       "4.5 (Compatibility Profile) Mesa 22.3.6", 4, "(-2,-6) (6,-2) (-6,2) (2,6)"};
    // A sample count of 0 has to be printed as "1 sample", and without positions the "at" part is
    // left out.
    StackName softpipe{"softpipe", "3.3 (Compatibility Profile) Mesa 22.3.6", 0, ""};
    const FrameCheck exact = frame("the scatter", 0, 0, 0, false);
    const FrameCheck close = frame("step 100", 0, 2, 6, true);
    const FrameCheck sliver = frame("step 70", 0, 9, 43, true);
    FrameCheck red = frame("the assembled logo", 58892, 8608, 255, false);
    red.piece = "the O";
    // In the first row both paths ran on one stack, which is named once; in the third the stacks
    // differ, so each gets its path's name in front. A path that was not checked gives its reason
    // and does not spoil the match. Of the three window frames two fail, with 9 and 67,500 pixels
    // off, and the worse one is described. A largest difference of 0 has no place to name, and an
    // empty diffPath drops the closing part.
    const struct {
        std::vector<PathCheck> paths;
        const char *diffPath;
        const char *line;
    } cases[] = {
        {{path("offscreen", {exact, close}, llvmpipe), path("window", {exact}, llvmpipe)},
         "",
         "matches the reference: offscreen matches (2 frames, at most 2 pixels off in one; "
         "largest difference 6 levels outside the sample patterns' range, within the 8 allowed, "
         "on an edge at (151, 92) of step 100), window matches (1 frame, at most 0 pixels off in "
         "one; largest difference 0 levels outside the sample patterns' range); a frame may have "
         "at most 8 pixels more than 8 levels outside the range; llvmpipe (LLVM 15.0.6, 256 "
         "bits), OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6, 4 samples at (-2,-6) (6,-2) "
         "(-6,2) (2,6)"},
        {{path("offscreen", {exact}, softpipe), notChecked("window", "no display")},
         "d.png",
         "matches the reference: offscreen matches (1 frame, at most 0 pixels off in one; largest "
         "difference 0 levels outside the sample patterns' range), window not checked (no "
         "display); a frame may have at most 8 pixels more than 8 levels outside the range; "
         "softpipe, OpenGL 3.3 (Compatibility Profile) Mesa 22.3.6, 1 sample; difference picture "
         "written to d.png"},
        {{path("offscreen", {exact}, llvmpipe), path("window", {sliver, red, close}, softpipe)},
         "d.png",
         "differs from the reference: offscreen matches (1 frame, at most 0 pixels off in one; "
         "largest difference 0 levels outside the sample patterns' range), window differs (2 of "
         "3 frames; the assembled logo: 67,500 pixels off, 58,892 inside shapes, from (40, 60) to "
         "(120, 170), most on the O; largest difference 255 levels outside the sample patterns' "
         "range, inside a shape at (151, 92) of the assembled logo); a frame may have at most 8 "
         "pixels more than 8 levels outside the range; offscreen: llvmpipe (LLVM 15.0.6, 256 "
         "bits), OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6, 4 samples at (-2,-6) (6,-2) "
         "(-6,2) (2,6); window: "
         "softpipe, OpenGL 3.3 (Compatibility Profile) Mesa 22.3.6, 1 sample; difference picture "
         "written to d.png"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(checkVerdict(c.paths, c.diffPath), c.line);
    }
}

TEST(CheckReport, NoPathCheckedIsNoMatch) {
    // With no path checked there is also none that differs, so looking for differences alone would
    // report success. A check that compared nothing must not pass.
    EXPECT_FALSE(checkMatches({notChecked("offscreen", "x"), notChecked("window", "y")}));
}

}  // namespace
