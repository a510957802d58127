// The video's colour conversion: BT.709 limited-range levels of the primaries,
// black and white, the mean a chroma sample takes of its two by two pixels,
// and the edge copied into the row and column an odd size gains.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "output/video_planes.h"

namespace {

// A frame of width x height pixels, rows stored from the top, every pixel rgb.
Frame uniformFrame(int width, int height, const unsigned char (&rgb)[3]) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.rowsFromTop = true;
    for (int i = 0; i < width * height; ++i) {
        frame.rgba.insert(frame.rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
    }
    return frame;
}

struct Levels {
    unsigned char rgb[3];
    int y, cb, cr;
};

// The levels from BT.709's Kr = 0.2126 and Kb = 0.0722, rounded.
const Levels levelCases[] = {
    {{0, 0, 0}, 16, 128, 128},  {{255, 255, 255}, 235, 128, 128}, {{255, 0, 0}, 63, 102, 240},
    {{0, 255, 0}, 173, 42, 26}, {{0, 0, 255}, 32, 240, 118},      {{128, 128, 128}, 126, 128, 128},
};

TEST(VideoPlanes, LevelsOfKnownColours) {
    for (const Levels &c : levelCases) {
        Frame frame = uniformFrame(2, 2, c.rgb);
        PlaneSize size = planeSizeFor(2, 2, true);
        std::vector<unsigned char> planes;
        convertToPlanes(frame, size, planes);
        ASSERT_EQ(planes.size(), 6u);
        SCOPED_TRACE(testing::Message()
                     << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]));
        EXPECT_EQ(planes[0], c.y);
        EXPECT_EQ(planes[4], c.cb);
        EXPECT_EQ(planes[5], c.cr);
    }
}

TEST(VideoPlanes, ChromaIsTheRoundedMeanOfItsBlock) {
    struct Block {
        const char *what;
        unsigned char pixels[4][3];       // top left, top right, bottom left, bottom right
        int yTopLeft, yTopRight, cb, cr;  // luma stays each pixel's own
    };
    const Block blocks[] = {
        // A mean of (64, 0, 0): Cr 128 + 112 * 64 / 255, Cb 128 - 25.66 / 4.
        {"one red pixel of four", {{255, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 63, 16, 122, 156},
        // A mean of (0, 0, 1.5), taken as 2: Cb 128.5 + 0.44 * 2, where 1 gives 128.
        {"blue of mean 1.5", {{0, 0, 3}, {0, 0, 3}, {0, 0, 0}, {0, 0, 0}}, 16, 16, 129, 128},
    };
    for (const Block &block : blocks) {
        SCOPED_TRACE(block.what);
        const unsigned char black[3] = {0, 0, 0};
        Frame frame = uniformFrame(2, 2, black);
        for (int i = 0; i < 4; ++i) {
            std::copy(block.pixels[i], block.pixels[i] + 3, &frame.rgba[4 * i]);
        }
        std::vector<unsigned char> planes;
        convertToPlanes(frame, planeSizeFor(2, 2, true), planes);
        EXPECT_EQ(planes[0], block.yTopLeft);
        EXPECT_EQ(planes[1], block.yTopRight);
        EXPECT_EQ(planes[4], block.cb);
        EXPECT_EQ(planes[5], block.cr);
    }
}

TEST(VideoPlanes, OddSizesGainACopyOfTheEdgeWhereEvenOnly) {
    EXPECT_EQ(planeSizeFor(3, 5, false).width, 3);
    EXPECT_EQ(planeSizeFor(3, 5, false).chromaHeight(), 3);
    PlaneSize even = planeSizeFor(3, 5, true);
    ASSERT_EQ(even.width, 4);
    ASSERT_EQ(even.height, 6);
    const unsigned char black[3] = {0, 0, 0};
    Frame frame = uniformFrame(3, 5, black);
    frame.rowsFromTop = false;  // as GL reads back: the last stored row is the top
    // The bottom-right pixel white: stored first, since rows run from the bottom.
    frame.rgba[8] = frame.rgba[9] = frame.rgba[10] = 255;
    std::vector<unsigned char> planes;
    convertToPlanes(frame, even, planes);
    ASSERT_EQ(planes.size(), even.bytes());
    // Rows 4 and 5, columns 2 and 3 of the luma plane: the white pixel and its copies.
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(planes[static_cast<std::size_t>(y * 4 + x)], y >= 4 && x >= 2 ? 235 : 16)
                << "at " << x << "," << y;
        }
    }
}

}  // namespace
