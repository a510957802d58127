// The assembly animation and the keyboard: the course of a flight step by step,
// the exactly-zero step, restarts with space, Esc and every key that does
// nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/callbacks.h"
#include "app/scatter.h"
#include "gl_recorder.h"
#include "opengl.h"

namespace {

// A float as the flight table prints it, to 8 significant digits.
std::string eightDigits(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", static_cast<double>(value));
    return text;
}

struct FlightState {
    float explosion;
    float rate;
    bool operator==(const FlightState &other) const {
        // Bitwise, so that 0 and -0 or a stray NaN would not pass as equal.
        return std::memcmp(this, &other, sizeof other) == 0;
    }
};

// Everything a key must leave alone.
struct ProgramState {
    float explosion;
    float rate;
    std::uint32_t random;
    float offset[pieceCount][3];
    float axis[pieceCount][3];
    float angle[pieceCount];
};

ProgramState snapshot() {
    ProgramState state{};
    state.explosion = explosion;
    state.rate = explosionRate;
    state.random = randomState;
    std::memcpy(state.offset, pieceOffset, sizeof state.offset);
    std::memcpy(state.axis, pieceAxis, sizeof state.axis);
    std::memcpy(state.angle, pieceAngle, sizeof state.angle);
    return state;
}

bool sameState(const ProgramState &a, const ProgramState &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class FlightTest : public testing::Test {
protected:
    void SetUp() override {
        explosion = 1.0f;
        explosionRate = 0.0f;
        randomState = 1;
        scatterPieces();
        clearGlCalls();
    }

    // The states after each of count idle calls.
    static std::vector<FlightState> fly(int count) {
        std::vector<FlightState> states;
        for (int i = 0; i < count; ++i) {
            idle();
            states.push_back(FlightState{explosion, explosionRate});
        }
        return states;
    }
};

// The state after chosen idle calls, to the last bit. Up to call 62 the rate is
// held at 0.01, since 0.05 x explosion - 0.95 x rate is larger (0.05 at call 1,
// 0.01000003 at call 62); from call 199 it is held at 0.0003 (0.00029035532 then),
// until the step that would take explosion below 0 ends the flight at exactly 0.
struct FlightRow {
    int call;
    float rate;
    float explosion;
};

const FlightRow flightTable[] = {
    {1, 0.00999999978f, 0.99000001f},        {2, 0.00999999978f, 0.980000019f},
    {3, 0.00999999978f, 0.970000029f},       {62, 0.00999999978f, 0.380000591f},
    {63, 0.0095000295f, 0.370500565f},       {64, 0.00950000063f, 0.361000568f},
    {65, 0.00902502798f, 0.35197553f},       {66, 0.00902500004f, 0.342950523f},
    {198, 0.000305636582f, 0.0116142016f},   {199, 0.000300000014f, 0.0113142012f},
    {236, 0.000300000014f, 0.000214197498f}, {237, 0.0f, 0.0f},
};

TEST_F(FlightTest, FollowsTheFlightTable) {
    std::vector<FlightState> states = fly(flightSteps);
    for (const FlightRow &row : flightTable) {
        const FlightState &after = states[static_cast<std::size_t>(row.call - 1)];
        EXPECT_EQ(after.rate, row.rate) << "idle call " << row.call;
        EXPECT_EQ(after.explosion, row.explosion) << "idle call " << row.call;
    }
}

TEST_F(FlightTest, ClampsAreTheFloatsNearest001And00003) {
    std::vector<FlightState> states = fly(flightSteps);
    for (int call = 1; call <= flightSteps; ++call) {
        float rate = states[static_cast<std::size_t>(call - 1)].rate;
        if (call <= 62) {
            EXPECT_EQ(rate, 0.01f) << "call " << call;
        } else if (call >= 199 && call <= 236) {
            EXPECT_EQ(rate, 0.0003f) << "call " << call;
        } else if (call < 199) {
            EXPECT_GT(rate, 0.0003f) << "call " << call;
            EXPECT_LT(rate, 0.01f) << "call " << call;
        }
    }
    EXPECT_EQ(states.back().explosion, 0.0f);
    EXPECT_EQ(states.back().rate, 0.0f);
    EXPECT_GT(states[flightSteps - 2].explosion, 0.0f)
        << "the flight takes exactly flightSteps calls";
}

TEST_F(FlightTest, AssembledStaysAtZero) {
    fly(flightSteps);
    for (const FlightState &state : fly(50)) {
        EXPECT_EQ(state, (FlightState{0.0f, 0.0f}));
    }
}

TEST_F(FlightTest, EveryIdleCallRequestsOneRedrawAndNothingElse) {
    for (int call = 1; call <= 300; ++call) {
        clearGlCalls();
        idle();
        ASSERT_EQ(glCalls().size(), 1u) << "call " << call;
        EXPECT_EQ(glCalls()[0].name, "glutPostRedisplay") << "call " << call;
    }
}

// Only a negative difference clears both values; an exact 0 keeps the rate.
TEST_F(FlightTest, StepWithDifferenceExactlyZero) {
    explosion = 0.0003f;
    explosionRate = 0.0003f;
    idle();
    EXPECT_EQ(explosion, 0.0f);
    EXPECT_EQ(explosionRate, 0.0003f);
    EXPECT_EQ(eightDigits(explosionRate), "0.00030000001");
    idle();
    // No lower bound now, since explosion is not above 0.
    EXPECT_EQ(eightDigits(explosionRate), "-0.00028500002");
    EXPECT_EQ(eightDigits(explosion), "0.00028500002");
    idle();
    EXPECT_EQ(explosion, 0.0f);
    EXPECT_EQ(explosionRate, 0.0f);
}

struct RestartCase {
    const char *name;
    int idleCallsBefore;
};

class RestartTest : public FlightTest, public testing::WithParamInterface<RestartCase> {};

// Space jumps back to 1 with the next 98 draws, leaves the rate and asks for no
// redraw; the flight that follows is the first flight again, call by call.
TEST_P(RestartTest, SpaceReplaysTheSameFlight) {
    std::vector<FlightState> first = fly(flightSteps);
    explosion = 1.0f;
    explosionRate = 0.0f;
    fly(GetParam().idleCallsBefore);
    float rateBefore = explosionRate;
    std::uint32_t stateBefore = randomState;

    clearGlCalls();
    keyboard(32, 10, 20);
    EXPECT_EQ(explosion, 1.0f);
    EXPECT_EQ(explosionRate, rateBefore);
    EXPECT_TRUE(glCalls().empty()) << "the next idle call requests the redraw";
    EXPECT_NE(randomState, stateBefore);
    std::uint32_t scatteredState = randomState;
    randomState = stateBefore;
    for (int draw = 0; draw < 98; ++draw) {
        nextRandom();
    }
    EXPECT_EQ(randomState, scatteredState) << "space draws one scatter of 98";

    std::vector<FlightState> replay = fly(flightSteps);
    for (std::size_t call = 0; call < first.size(); ++call) {
        ASSERT_EQ(replay[call], first[call]) << "idle call " << call + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, RestartTest,
    testing::Values(RestartCase{"AtTheStart", 0}, RestartCase{"RightAfterTheFirstStep", 1},
                    RestartCase{"MidFlight", 100},
                    RestartCase{"OneStepBeforeTheEnd", flightSteps - 1},
                    RestartCase{"Assembled", flightSteps}, RestartCase{"LongAfterAssembly", 400}),
    [](const testing::TestParamInfo<RestartCase> &param) { return std::string(param.param.name); });

TEST_F(FlightTest, EscEndsTheProcessWithStatusZeroWhileFlying) {
    fly(100);
    EXPECT_EXIT(keyboard(27, 0, 0), testing::ExitedWithCode(0), "");
}

TEST_F(FlightTest, EscEndsTheProcessWithStatusZeroWhenAssembled) {
    fly(300);
    EXPECT_EXIT(keyboard(27, 5, 7), testing::ExitedWithCode(0), "");
}

// Letters, digits, Enter and every other character code: no state, no call.
TEST_F(FlightTest, OtherCharacterCodesChangeNothing) {
    const int midFlight[] = {0, 100, flightSteps};
    for (int calls : midFlight) {
        explosion = 1.0f;
        explosionRate = 0.0f;
        fly(calls);
        for (int code = 0; code < 256; ++code) {
            if (code == 27 || code == 32) {
                continue;
            }
            ProgramState before = snapshot();
            clearGlCalls();
            keyboard(static_cast<unsigned char>(code), code, -code);
            EXPECT_TRUE(sameState(snapshot(), before)) << "code " << code << " after " << calls;
            EXPECT_TRUE(glCalls().empty()) << "code " << code;
        }
    }
}

// Arrows, function keys and the rest go to the special-key callback.
TEST_F(FlightTest, SpecialKeysChangeNothing) {
    fly(50);
    const int keys[] = {GLUT_KEY_F1,
                        GLUT_KEY_F2,
                        GLUT_KEY_F3,
                        GLUT_KEY_F4,
                        GLUT_KEY_F5,
                        GLUT_KEY_F6,
                        GLUT_KEY_F7,
                        GLUT_KEY_F8,
                        GLUT_KEY_F9,
                        GLUT_KEY_F10,
                        GLUT_KEY_F11,
                        GLUT_KEY_F12,
                        GLUT_KEY_LEFT,
                        GLUT_KEY_UP,
                        GLUT_KEY_RIGHT,
                        GLUT_KEY_DOWN,
                        GLUT_KEY_PAGE_UP,
                        GLUT_KEY_PAGE_DOWN,
                        GLUT_KEY_HOME,
                        GLUT_KEY_END,
                        GLUT_KEY_INSERT,
                        27,
                        32,
                        0,
                        -1,
                        1000};
    for (int key : keys) {
        ProgramState before = snapshot();
        clearGlCalls();
        special(key, 3, 4);
        EXPECT_TRUE(sameState(snapshot(), before)) << "special key " << key;
        EXPECT_TRUE(glCalls().empty()) << "special key " << key;
    }
}

}  // namespace
