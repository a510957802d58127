// The program's own random generator and the scatter it feeds: the fixed start,
// the 32-bit wrap-around, and the tables of the first and the second scatter.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "app/scatter.h"

namespace {

// The generator's rule, written out here so that the expected scatters do not
// come from the code under test.
struct ReferenceGenerator {
    std::uint64_t state = 1;
    int next() {
        state = (state * 214013u + 2531011u) % 4294967296u;
        return static_cast<int>((state >> 16) & 0x7fffu);
    }
};

struct ScatterRow {
    float offset[3];
    float axis[3];
    float angle;
};

void expectTables(const ScatterRow (&rows)[pieceCount]) {
    for (int piece = 0; piece < pieceCount; ++piece) {
        SCOPED_TRACE(testing::Message() << "piece " << piece);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(pieceOffset[piece][axis], rows[piece].offset[axis]) << "offset " << axis;
            EXPECT_EQ(pieceAxis[piece][axis], rows[piece].axis[axis]) << "axis " << axis;
        }
        EXPECT_EQ(pieceAngle[piece], rows[piece].angle);
    }
}

class ScatterTest : public testing::Test {
protected:
    void SetUp() override { randomState = 1; }
};

TEST_F(ScatterTest, FirstCallLeavesTheStateAt2745024AndReturns41) {
    EXPECT_EQ(nextRandom(), 41);
    EXPECT_EQ(randomState, 2745024u);
}

TEST_F(ScatterTest, FirstFourteenOutputsFromTheFixedStart) {
    const int expected[14] = {41,    18467, 6334,  26500, 19169, 15724, 11478,
                              29358, 26962, 24464, 5705,  28145, 23281, 16827};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(nextRandom(), expected[i]) << "output " << i + 1;
    }
}

struct WrapCase {
    std::uint32_t before;
    std::uint32_t after;
    int output;
};

class WrapAroundTest : public testing::TestWithParam<WrapCase> {};

// The product overflows 32 bits; the state keeps the low 32 bits and the output
// never carries bit 31, so it is never negative.
TEST_P(WrapAroundTest, StateWrapsModulo2To32) {
    randomState = GetParam().before;
    EXPECT_EQ(nextRandom(), GetParam().output);
    EXPECT_EQ(randomState, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Generator, WrapAroundTest,
                         testing::Values(WrapCase{4294967295u, 2316998u, 35},
                                         WrapCase{2147483648u, 2150014659u, 38},
                                         WrapCase{3887973612u, 4294967295u, 32767},
                                         WrapCase{123456789u, 3016477572u, 13259}));

TEST_F(ScatterTest, RandomBelowIsTheRemainderOfTheNextOutput) {
    ReferenceGenerator reference;
    const int limits[] = {1, 2, 100, 3600, 32767, 32768, 40000};
    for (int n : limits) {
        int expected = reference.next() % n;
        EXPECT_EQ(randomBelow(n), expected) << "n " << n;
    }
}

// The scatter made during start-up, from the first 98 outputs: every value is the
// first draw minus the second, so a swapped order flips every sign.
TEST_F(ScatterTest, StartUpScatterFillsAllSevenRows) {
    const ScatterRow startUp[] = {
        {{-26, 34, 45}, {20, -2, -40}, -746},  {{-30, 53, -9}, {87, -51, 10}, 2305},
        {{-77, 21, 33}, {57, -32, -59}, 1292}, {{-11, 9, 30}, {-15, 3, 5}, -22},
        {{-18, -49, -19}, {48, 82, -2}, 216},  {{41, 61, 20}, {5, 45, 6}, 530},
        {{16, -10, 23}, {5, 3, -1}, -364},
    };
    static_assert(std::size(startUp) == pieceCount, "one start-up row per piece of the scene");
    scatterPieces();
    expectTables(startUp);
    ReferenceGenerator reference;
    for (int i = 0; i < 98; ++i) {
        reference.next();
    }
    EXPECT_EQ(randomState, reference.state) << "a scatter takes exactly 98 draws";
}

// The second scatter continues the sequence with draws 99 to 196.
TEST_F(ScatterTest, NextScatterTakesDraws99To196) {
    ReferenceGenerator reference;
    for (int i = 0; i < 98; ++i) {
        reference.next();
    }
    ScatterRow expected[pieceCount];
    auto difference = [&reference](int n) {
        int first = reference.next() % n;
        int second = reference.next() % n;
        return static_cast<float>(first - second);
    };
    for (ScatterRow &row : expected) {
        for (float &value : row.offset) {
            value = difference(100);
        }
        for (float &value : row.axis) {
            value = difference(100);
        }
        row.angle = difference(3600);
    }
    scatterPieces();
    scatterPieces();
    expectTables(expected);
    EXPECT_EQ(randomState, reference.state);
}

}  // namespace
