// Start-up as the program's own main runs it against the recording stand-in:
// the window, the callbacks, the first scatter, initGraphics with its values,
// the mesh build before culling, the context's error check, and one swap before
// the main loop. At the stand-in glutMainLoop the hook below runs these tests on
// the recorded log and exits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/animation.h"
#include "app/callbacks.h"
#include "app/scatter.h"
#include "expected_calls.h"
#include "geometry/bowl.h"
#include "geometry/letter_g.h"
#include "geometry/letter_o.h"
#include "geometry/swoosh.h"
#include "geometry/tube_mesh.h"
#include "gl_recorder.h"
#include "opengl.h"

namespace {

// What the program had done by the time of each call.
struct Moment {
    bool scattered;
    std::uint32_t random;
    bool built[4];  // O, bowl, swoosh, G
    bool ringTables;
};

template <int rings>
bool filled(const TubeMesh<rings> &mesh) {
    for (int r = 0; r < rings; ++r) {
        for (int k = 0; k < samplesPerRing; ++k) {
            if (mesh.vertex[r][k][0] != 0.0f || mesh.normal[r][k][0] != 0.0f) {
                return true;
            }
        }
    }
    return false;
}

std::vector<Moment> &moments() {
    static std::vector<Moment> recorded;
    return recorded;
}

void observe(const GlCall &) {
    Moment moment{};
    for (int piece = 0; piece < pieceCount; ++piece) {
        moment.scattered = moment.scattered || pieceOffset[piece][0] != 0.0f ||
                           pieceAxis[piece][0] != 0.0f || pieceAngle[piece] != 0.0f;
    }
    moment.random = randomState;
    moment.built[0] = filled(oMesh);
    moment.built[1] = filled(bowlMesh);
    moment.built[2] = filled(swooshMesh);
    moment.built[3] = filled(gMesh);
    moment.ringTables = ringCos[0] != 0.0f || ringSin[2] != 0.0f;
    moments().push_back(moment);
}

std::size_t indexOf(const char *name, double firstArg = -1.0) {
    const std::vector<GlCall> &calls = glCalls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == name && (firstArg < 0.0 || calls[i].args.at(0) == firstArg)) {
            return i;
        }
    }
    ADD_FAILURE() << name << " never called";
    return 0;
}

void runTestsOnTheRecordedStartUp() {
    glCallHook = nullptr;
    static int fallbackArgc = 1;
    static char name[] = "startup_main_test";
    static char *fallbackArgv[] = {name, nullptr};
    int *argc = glutInitArgc() != nullptr ? glutInitArgc() : &fallbackArgc;
    char **argv = glutInitArgc() != nullptr ? glutInitArgv() : fallbackArgv;
    testing::InitGoogleTest(argc, argv);
    std::exit(RUN_ALL_TESTS());
}

// Installed before main runs: the program's main drives everything from here.
[[maybe_unused]] const bool hooksInstalled = [] {
    mainLoopHook = runTestsOnTheRecordedStartUp;
    glCallHook = observe;
    return true;
}();

TEST(StartUpTest, MainRunsItsStepsInOrderWithTheirValues) {
    std::vector<GlCall> calls = glCalls();
    ASSERT_FALSE(calls.empty());
    // freeglut needs glutInit, with the process's arguments, before the window.
    EXPECT_EQ(calls[0].name, "glutInit");
    calls.erase(calls.begin());
    EXPECT_TRUE(callsEqual(
        calls, {
                   // RGB 0, double 2, depth 16, multisample 128
                   {"glutInitDisplayMode", {146.0}},
                   {"glutInitWindowPosition", {200.0, 0.0}},
                   {"glutInitWindowSize", {300.0, 225.0}},
                   {"glutCreateWindow", {}},
                   {"glutDisplayFunc", {}},
                   {"glutKeyboardFunc", {}},
                   {"glutSpecialFunc", {}},
                   {"glutReshapeFunc", {}},
                   {"glutIdleFunc", {}},
                   // initGraphics
                   {"glShadeModel", {GL_SMOOTH}},
                   {"glEnable", {GL_DEPTH_TEST}},
                   {"glLightfv", {GL_LIGHT0, GL_POSITION, 1.0, 1.0, 1.0, 0.0}},
                   {"glLightfv", {GL_LIGHT0, GL_AMBIENT, fl(0.3f), fl(0.3f), fl(0.3f), 1.0}},
                   {"glLightfv", {GL_LIGHT0, GL_DIFFUSE, fl(0.8f), fl(0.8f), fl(0.8f), 1.0}},
                   {"glEnable", {GL_LIGHTING}},
                   {"glEnable", {GL_LIGHT0}},
                   {"glColor3f", {1.0, 1.0, 1.0}},
                   {"glClearColor", {0.0, 0.0, 0.0, 1.0}},
                   {"glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}},
                   {"glEnable", {GL_NORMALIZE}},
                   {"glCullFace", {GL_BACK}},
                   {"glEnable", {GL_CULL_FACE}},
                   // the context must have accepted all of it
                   {"glGetError", {}},
                   // one swap before anything is drawn, then the main loop
                   {"glutSwapBuffers", {}},
                   {"glutMainLoop", {}},
               }));
    EXPECT_EQ(glCalls()[4].text, "Logo OpenGL");
}

TEST(StartUpTest, TheProgramsCallbacksAreRegistered) {
    EXPECT_EQ(glutCallbacks().display, &display);
    EXPECT_EQ(glutCallbacks().keyboard, &keyboard);
    EXPECT_EQ(glutCallbacks().special, &special);
    EXPECT_EQ(glutCallbacks().reshape, &reshape);
    EXPECT_EQ(glutCallbacks().idle, &idle);
}

// The first scatter runs after the callbacks are registered and before initGraphics.
TEST(StartUpTest, ScatterComesBetweenTheCallbacksAndInitGraphics) {
    ASSERT_EQ(moments().size(), glCalls().size());
    const Moment &atIdleFunc = moments()[indexOf("glutIdleFunc")];
    const Moment &atShadeModel = moments()[indexOf("glShadeModel")];
    EXPECT_FALSE(atIdleFunc.scattered);
    EXPECT_EQ(atIdleFunc.random, 1u);
    EXPECT_TRUE(atShadeModel.scattered);
    EXPECT_EQ(pieceOffset[0][0], -26.0f);
    EXPECT_EQ(pieceAngle[6], -364.0f);
    EXPECT_EQ(moments().back().random, atShadeModel.random) << "one scatter only";
}

// buildGeometry runs between the normalisation and the culling, so all four
// meshes and the ring tables exist before the first frame.
TEST(StartUpTest, MeshesAreBuiltInsideInitGraphicsBeforeCulling) {
    ASSERT_EQ(moments().size(), glCalls().size());
    const Moment &atNormalize = moments()[indexOf("glEnable", GL_NORMALIZE)];
    const Moment &atCullFace = moments()[indexOf("glCullFace")];
    for (int mesh = 0; mesh < 4; ++mesh) {
        EXPECT_FALSE(atNormalize.built[mesh]) << "mesh " << mesh;
        EXPECT_TRUE(atCullFace.built[mesh]) << "mesh " << mesh;
    }
    EXPECT_FALSE(atNormalize.ringTables) << "the tables hold zeros until the bowl is built";
    EXPECT_TRUE(atCullFace.ringTables);
}

TEST(StartUpTest, NothingIsDrawnAndNothingMovesBeforeTheMainLoop) {
    for (const GlCall &call : glCalls()) {
        EXPECT_NE(call.name, "glBegin");
        EXPECT_NE(call.name, "glClear");
        EXPECT_NE(call.name, "glutPostRedisplay");
    }
    EXPECT_EQ(explosion, 1.0f);
    EXPECT_EQ(explosionRate, 0.0f);
}

}  // namespace
