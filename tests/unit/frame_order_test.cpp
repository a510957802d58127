// One frame's call stream: the clear, the view and its spin, the material, the
// slot chain and each piece's scaled scatter transform around its drawer, the
// flush and the swap; and the reshape callback, zero height included.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/callbacks.h"
#include "app/scatter.h"
#include "app/scene.h"
#include "app/startup.h"
#include "app/view.h"
#include "expected_calls.h"
#include "geometry/bowl.h"
#include "geometry/letter_g.h"
#include "geometry/letter_l.h"
#include "geometry/letter_o.h"
#include "geometry/swoosh.h"
#include "opengl.h"

namespace {

std::vector<ExpectedCall> viewCalls(float spin) {
    return {
        {"glMatrixMode", {GL_PROJECTION}},
        {"glLoadIdentity", {}},
        {"glFrustum", {-0.1333, 0.1333, -0.1, 0.1, 0.2, 150.0}},
        {"glMatrixMode", {GL_MODELVIEW}},
        {"glLoadIdentity", {}},
        {"gluLookAt", {0.0, 1.5, 2.0, 0.0, 1.5, 0.0, 0.0, 1.0, 0.0}},
        {"glTranslatef", {0.0, -8.0, -45.0}},
        {"glRotatef", {fl(spin), 0.0, 1.0, 0.0}},
    };
}

std::vector<ExpectedCall> materialCalls() {
    return {
        {"glMaterialfv", {GL_FRONT, GL_DIFFUSE, fl(0.425f), fl(0.57f), fl(0.664f), 1.0}},
        {"glMaterialfv", {GL_FRONT, GL_AMBIENT, fl(0.425f), fl(0.57f), fl(0.664f), 1.0}},
        {"glMaterialfv", {GL_FRONT, GL_SPECULAR, fl(0.174f), fl(0.174f), fl(0.174f), 1.0}},
        {"glMaterialf", {GL_FRONT, GL_SHININESS, 35.0}},
    };
}

// The translation that carries the matrix from the previous slot to piece i's.
// Both tables are sized by their rows, so a piece added to the scene without a
// row here stops the build instead of calling a null drawer.
const float slotStep[][3] = {{-2.8f, 0.0f, 0.0f}, {-12.0f, 4.3f, 0.0f}, {7.3f, 0.0f, 0.0f},
                             {5.4f, 0.0f, 0.0f},  {5.4f, 0.0f, 0.0f},   {7.4f, 0.0f, 0.0f},
                             {6.8f, 0.0f, 0.0f}};
static_assert(std::size(slotStep) == pieceCount, "one slot step per piece of the scene");

void (*const drawers[])() = {drawSwoosh,  drawLetterO, drawLetterP, drawLetterE,
                             drawLetterN, drawLetterG, drawLetterL};
static_assert(std::size(drawers) == pieceCount, "one drawer per piece of the scene");

// A product with explosion, formed in double and passed as a float.
double scaled(float value) {
    return fl(static_cast<float>(static_cast<double>(explosion) * static_cast<double>(value)));
}

std::vector<GlCall> recordedDrawer(int piece) {
    clearGlCalls();
    drawers[piece]();
    std::vector<GlCall> calls = glCalls();
    clearGlCalls();
    return calls;
}

class FrameTest : public testing::TestWithParam<float> {
protected:
    void SetUp() override {
        buildGeometry();
        randomState = 1;
        scatterPieces();
        explosion = GetParam();
        clearGlCalls();
    }
};

// The whole frame outside the primitives, in order, with every value.
TEST_P(FrameTest, DisplayEmitsTheFrameInOrder) {
    std::vector<ExpectedCall> expected = {{"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}};
    for (const ExpectedCall &call :
         viewCalls(static_cast<float>(static_cast<double>(explosion) * -720.0))) {
        expected.push_back(call);
    }
    for (const ExpectedCall &call : materialCalls()) {
        expected.push_back(call);
    }
    expected.push_back({"glEnable", {GL_CULL_FACE}});
    std::vector<std::vector<GlCall>> pieceStreams;
    for (int piece = 0; piece < pieceCount; ++piece) {
        pieceStreams.push_back(recordedDrawer(piece));
        expected.push_back(
            {"glTranslatef",
             {fl(slotStep[piece][0]), fl(slotStep[piece][1]), fl(slotStep[piece][2])}});
        expected.push_back({"glPushMatrix", {}});
        expected.push_back({"glTranslatef",
                            {scaled(pieceOffset[piece][0]), scaled(pieceOffset[piece][1]),
                             scaled(pieceOffset[piece][2])}});
        // Only the angle is scaled; the axis goes on as it stands in the table.
        expected.push_back({"glRotatef",
                            {scaled(pieceAngle[piece]), fl(pieceAxis[piece][0]),
                             fl(pieceAxis[piece][1]), fl(pieceAxis[piece][2])}});
        for (const GlCall &call : outsideBlocks(pieceStreams.back())) {
            expected.push_back({call.name, call.args});
        }
        expected.push_back({"glPopMatrix", {}});
    }
    expected.push_back({"glFlush", {}});
    expected.push_back({"glutSwapBuffers", {}});

    display();
    std::vector<GlCall> frame = glCalls();
    EXPECT_TRUE(callsEqual(outsideBlocks(frame), expected));

    // After each piece's push, translation and rotation lies exactly its drawer's
    // stream, then the pop.
    std::size_t at = 0;
    for (int piece = 0; piece < pieceCount; ++piece) {
        while (at < frame.size() && frame[at].name != "glPushMatrix") {
            ++at;
        }
        std::size_t first = at + 3;
        std::size_t last = first + pieceStreams[piece].size();
        ASSERT_LT(last, frame.size()) << "piece " << piece;
        std::vector<GlCall> inside(frame.begin() + static_cast<long>(first),
                                   frame.begin() + static_cast<long>(last));
        std::vector<ExpectedCall> drawer;
        for (const GlCall &call : pieceStreams[piece]) {
            drawer.push_back({call.name, call.args});
        }
        EXPECT_TRUE(callsEqual(inside, drawer)) << "piece " << piece;
        EXPECT_EQ(frame[last].name, "glPopMatrix") << "piece " << piece;
        at = last;
    }
}

TEST_P(FrameTest, DrawingTheFrameChangesNoState) {
    float before[3] = {explosion, explosionRate, pieceAngle[3]};
    std::uint32_t state = randomState;
    display();
    display();
    EXPECT_EQ(explosion, before[0]);
    EXPECT_EQ(explosionRate, before[1]);
    EXPECT_EQ(pieceAngle[3], before[2]);
    EXPECT_EQ(randomState, state);
}

INSTANTIATE_TEST_SUITE_P(Explosion, FrameTest,
                         testing::Values(1.0f, 0.99000001f, 0.37050056f, 0.0002141975f, 0.0f));

struct SpinCase {
    float explosion;
    float angle;
};

class SpinTest : public testing::TestWithParam<SpinCase> {};

// Two revolutions at the start of a flight, none when assembled.
TEST_P(SpinTest, SetViewTurnsTheSceneByExplosionTimesMinus720) {
    explosion = GetParam().explosion;
    clearGlCalls();
    setView();
    EXPECT_TRUE(callsEqual(glCalls(), viewCalls(GetParam().angle)));
}

INSTANTIATE_TEST_SUITE_P(View, SpinTest,
                         testing::Values(SpinCase{1.0f, -720.0f}, SpinCase{0.5f, -360.0f},
                                         SpinCase{0.25f, -180.0f}, SpinCase{0.0f, 0.0f},
                                         SpinCase{0.99000001f, -712.8000072f},
                                         SpinCase{0.0003f, -0.216f}));

TEST(ScenePieceTest, ExplosionZeroLeavesEveryPieceAtItsSlot) {
    buildGeometry();
    randomState = 1;
    scatterPieces();
    explosion = 0.0f;
    clearGlCalls();
    drawScene();
    std::vector<GlCall> calls = outsideBlocks(glCalls());
    int pushes = 0;
    for (std::size_t i = 0; i + 2 < calls.size(); ++i) {
        if (calls[i].name != "glPushMatrix") {
            continue;
        }
        int piece = pushes++;
        EXPECT_EQ(calls[i + 1].args, (std::vector<double>{0.0, 0.0, 0.0})) << "piece " << piece;
        EXPECT_EQ(calls[i + 2].args[0], 0.0) << "piece " << piece;
        // The axis still goes on unchanged.
        EXPECT_EQ(calls[i + 2].args[1], fl(pieceAxis[piece][0])) << "piece " << piece;
    }
    EXPECT_EQ(pushes, pieceCount);
}

// A zero axis reaches the rotation unchanged and the translation still applies.
TEST(ScenePieceTest, ZeroAxisIsPassedOnUnchecked) {
    buildGeometry();
    explosion = 0.5f;
    pieceOffset[6][0] = 10.0f;
    pieceOffset[6][1] = -20.0f;
    pieceOffset[6][2] = 99.0f;
    pieceAxis[6][0] = 0.0f;
    pieceAxis[6][1] = 0.0f;
    pieceAxis[6][2] = 0.0f;
    pieceAngle[6] = 3599.0f;
    clearGlCalls();
    drawPiece(6);
    std::vector<GlCall> calls = outsideBlocks(glCalls());
    EXPECT_TRUE(callsEqual(calls, {{"glPushMatrix", {}},
                                   {"glTranslatef", {5.0, -10.0, 49.5}},
                                   {"glRotatef", {1799.5, 0.0, 0.0, 0.0}},
                                   {"block", {GL_QUAD_STRIP}},
                                   {"block", {GL_QUAD_STRIP}},
                                   {"block", {GL_TRIANGLE_FAN}},
                                   {"glPopMatrix", {}}}));
}

struct ReshapeCase {
    int width;
    int height;
};

class ReshapeTest : public testing::TestWithParam<ReshapeCase> {};

// The viewport follows the window; the frustum stays the same, also for zero height.
TEST_P(ReshapeTest, ViewportFollowsTheWindowAndTheFrustumDoesNot) {
    explosion = 0.37050056f;
    clearGlCalls();
    reshape(GetParam().width, GetParam().height);
    std::vector<ExpectedCall> expected = {
        {"glMatrixMode", {GL_MODELVIEW}},
        {"glViewport", {0.0, 0.0, double(GetParam().width), double(GetParam().height)}},
        {"glLoadIdentity", {}},
    };
    for (const ExpectedCall &call :
         viewCalls(static_cast<float>(static_cast<double>(explosion) * -720.0))) {
        expected.push_back(call);
    }
    EXPECT_TRUE(callsEqual(glCalls(), expected));
}

INSTANTIATE_TEST_SUITE_P(Window, ReshapeTest,
                         testing::Values(ReshapeCase{300, 225}, ReshapeCase{640, 480},
                                         ReshapeCase{1000, 100}, ReshapeCase{100, 1000},
                                         ReshapeCase{640, 0}, ReshapeCase{0, 0},
                                         ReshapeCase{1, 1}));

}  // namespace
