// The four tube meshes and the cross-section tables as data: centreline points,
// half-widths, vertices and normals against their known values, the section
// heights, the neighbour rule of the closed tubes and of the swoosh, and the
// outward normals. Also the sweep itself on a small straight centreline.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/startup.h"
#include "geometry/bowl.h"
#include "geometry/letter_g.h"
#include "geometry/letter_o.h"
#include "geometry/swoosh.h"
#include "geometry/tube_mesh.h"
#include "near_printed.h"

namespace {

struct MeshView {
    const char *name;
    const float (*vertex)[8][3];
    const float (*normal)[8][3];
    int rings;
    float zLimit;
};

MeshView meshes[] = {
    {"oMesh", oMesh.vertex, oMesh.normal, 24, 0.6f},
    {"bowlMesh", bowlMesh.vertex, bowlMesh.normal, 16, 0.6f},
    {"swooshMesh", swooshMesh.vertex, swooshMesh.normal, 49, 0.8f},
    {"gMesh", gMesh.vertex, gMesh.normal, 24, 0.6f},
};

const MeshView &mesh(const std::string &name) {
    for (const MeshView &view : meshes) {
        if (name == view.name) {
            return view;
        }
    }
    return meshes[0];
}

// Sample 2's in-plane offset is -4.4e-8 times the half-width, below one unit in
// the last place of the coordinates, so its x and y are the centreline point.
double centreX(const MeshView &view, int ring) { return view.vertex[ring][2][0]; }
double centreY(const MeshView &view, int ring) { return view.vertex[ring][2][1]; }

double halfWidth(const MeshView &view, int ring) {
    return std::hypot(double{view.vertex[ring][0][0]} - centreX(view, ring),
                      double{view.vertex[ring][0][1]} - centreY(view, ring));
}

class MeshTest : public testing::Test {
protected:
    static void SetUpTestSuite() { buildGeometry(); }
};

struct PointRow {
    const char *mesh;
    int ring;
    const char *x;
    const char *y;
    const char *halfWidth;
    double zeroTolerance;
    bool shortened = false;  // x and y given to fewer digits than the float holds
};

class CentrelineTest : public MeshTest, public testing::WithParamInterface<PointRow> {};

TEST_P(CentrelineTest, PointAndHalfWidth) {
    const PointRow &row = GetParam();
    const MeshView &view = mesh(row.mesh);
    if (row.x != nullptr) {
        EXPECT_TRUE(nearPrinted(centreX(view, row.ring), row.x, row.zeroTolerance, row.shortened))
            << "x";
        EXPECT_TRUE(nearPrinted(centreY(view, row.ring), row.y, row.zeroTolerance, row.shortened))
            << "y";
    }
    // Measured between two stored vertices: good to a few units of their last place.
    EXPECT_NEAR(halfWidth(view, row.ring), std::strtod(row.halfWidth, nullptr), 3e-6)
        << "half-width";
}

INSTANTIATE_TEST_SUITE_P(Meshes, CentrelineTest,
                         testing::Values(
                             // The O: lower half about (0, 4.6), upper half raised by 0.8.
                             PointRow{"oMesh", 0, "3.8", "4.6", "0.6", 1e-6},
                             PointRow{"oMesh", 1, "3.6705182", "6.3835125", "0.6", 1e-6},
                             PointRow{"oMesh", 6, "0", "9.2", "0.6", 1e-6},
                             PointRow{"oMesh", 12, "-3.8", "4.6", "0.6", 1e-6},
                             PointRow{"oMesh", 13, "-3.6705182", "3.6164873", "0.6", 1e-6},
                             PointRow{"oMesh", 18, "0", "0.8", "0.6", 1e-6},
                             PointRow{"oMesh", 23, "3.6705184", "3.6164882", "0.6", 1e-6},
                             // The swoosh: 270 degrees of an ellipse, pow-shaped half-widths.
                             PointRow{"swooshMesh", 0, "12.72792", "15.87609", "0.4", 1e-5},
                             PointRow{"swooshMesh", 1, "11.41908", "16.489", "0.4853849", 1e-5},
                             PointRow{"swooshMesh", 8, "0", "18.6", "1.270829", 1e-5},
                             PointRow{"swooshMesh", 24, "-18", "9.2999992", "2.9", 1e-5},
                             PointRow{"swooshMesh", 40, "0", "0", "1.270829", 1e-5},
                             PointRow{"swooshMesh", 47, "11.41908", "2.111004", "0.4853847", 1e-5},
                             PointRow{"swooshMesh", 48, "12.72792", "2.723908", "0.3999999", 1e-5},
                             // The bowl: an ellipse whose upper half is raised by 0.7.
                             PointRow{"bowlMesh", 0, "2.15", "2.8", "0.5", 1e-6},
                             PointRow{"bowlMesh", 1, "1.9863", "4.3036", "0.5", 1e-6, true},
                             PointRow{"bowlMesh", 4, "0", "5.6", "0.5", 1e-6},
                             PointRow{"bowlMesh", 8, "-2.15", "2.8", "0.5", 1e-6},
                             PointRow{"bowlMesh", 12, "0", "0.7", "0.5", 1e-6},
                             PointRow{"bowlMesh", 15, "1.9863", "1.9964", "0.5", 1e-6, true},
                             // The G: the O's loop, wider, tapered after ring 18.
                             PointRow{"gMesh", 0, "3.8", "4.6", "0.9", 1e-6},
                             PointRow{"gMesh", 6, "0", "9.2", "0.9", 1e-6},
                             PointRow{"gMesh", 12, "-3.8", "4.6", "0.9", 1e-6},
                             PointRow{"gMesh", 18, "0", "0.8", "0.9", 1e-6},
                             PointRow{"gMesh", 19, nullptr, nullptr, "0.7875", 1e-6},
                             PointRow{"gMesh", 20, nullptr, nullptr, "0.675", 1e-6},
                             PointRow{"gMesh", 21, nullptr, nullptr, "0.5625", 1e-6},
                             PointRow{"gMesh", 22, nullptr, nullptr, "0.45", 1e-6},
                             PointRow{"gMesh", 23, "3.6705", "3.6165", "0.3375", 1e-6, true}));

// The shared loop as it comes out of the build, to eight digits where they are known.
TEST(LoopCentrelineTest, PointsOfTheRaisedLoop) {
    float x[24];
    float y[24];
    loopCentreline(x, y);
    EXPECT_EQ(y[0], 4.6f) << "the single-precision value just below 4.6";
    EXPECT_LT(double{y[0]}, 4.6);
    EXPECT_EQ(y[12], y[0]) << "point 12's sine is -8.7e-8, so it gets no lift";
    EXPECT_TRUE(nearPrinted(x[1], "3.6705182", 0.0));
    EXPECT_TRUE(nearPrinted(y[1], "6.3835125", 0.0));
    EXPECT_TRUE(nearPrinted(x[13], "-3.6705182", 0.0));
    EXPECT_TRUE(nearPrinted(y[13], "3.6164873", 0.0));
    EXPECT_TRUE(nearPrinted(x[23], "3.6705184", 0.0));
    EXPECT_TRUE(nearPrinted(y[23], "3.6164882", 0.0));
    EXPECT_NEAR(x[23], x[1], 1e-6) << "ring 0 of the G and the O runs straight up";
    for (int i = 0; i < 24; ++i) {
        // Points 1 to 11 lie on the circle about (0, 5.4), the others on the one about (0, 4.6).
        double a = i * 3.1415927410125732 / 12.0;
        double centre = i >= 1 && i <= 11 ? 5.4 : 4.6;
        EXPECT_NEAR(x[i], 3.8 * std::cos(a), 1e-6) << "point " << i;
        EXPECT_NEAR(y[i], centre + 3.8 * std::sin(a), 2e-6) << "point " << i;
    }
}

struct SampleRow {
    const char *mesh;
    int ring;
    int sample;
    const char *vertex[3];
    const char *normal[3];  // shortened in the table; null where none is given
};

class SampleTest : public MeshTest, public testing::WithParamInterface<SampleRow> {};

TEST_P(SampleTest, VertexAndNormal) {
    const SampleRow &row = GetParam();
    const MeshView &view = mesh(row.mesh);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(nearPrinted(view.vertex[row.ring][row.sample][axis], row.vertex[axis], 1e-6))
            << "vertex " << axis;
        if (row.normal[0] != nullptr) {
            EXPECT_TRUE(
                nearPrinted(view.normal[row.ring][row.sample][axis], row.normal[axis], 1e-5, true))
                << "normal " << axis;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, SampleTest,
    testing::Values(SampleRow{"oMesh", 0, 0, {"4.4", "4.6", "0"}, {"3.6402", "-0.0121", "0"}},
                    SampleRow{"oMesh", 0, 2, {"3.8", "4.6", "0.6"}, {"0", "0", "2.3479"}},
                    SampleRow{
                        "oMesh", 0, 4, {"3.2", "4.6", "-8.742278e-8"}, {"-3.0007", "-0.0121", "0"}},
                    SampleRow{"oMesh", 6, 0, {"0", "9.8", "0"}, {"0", "2.7331", "0"}},
                    SampleRow{"oMesh", 18, 0, {"0", "0.2", "0"}, {"0", "-2.7331", "0"}},
                    SampleRow{"swooshMesh", 0, 0, {"13.12792", "15.87609", "0"}, {}},
                    SampleRow{"swooshMesh", 0, 2, {"12.72792", "15.87609", "0.8"}, {}},
                    SampleRow{"swooshMesh", 24, 0, {"-20.9", "9.3", "0"}, {}},
                    SampleRow{"swooshMesh", 24, 4, {"-15.1", "9.3", "-8.742278e-8"}, {}},
                    SampleRow{"swooshMesh", 48, 0, {"13.12792", "2.723908", "0"}, {}},
                    SampleRow{"bowlMesh", 0, 0, {"2.65", "2.8", "0"}, {}},
                    SampleRow{"bowlMesh", 0, 4, {"1.65", "2.8", "-8.742278e-8"}, {}},
                    SampleRow{"bowlMesh", 12, 0, {"0", "0.2", "0"}, {}},
                    SampleRow{"bowlMesh", 12, 4, {"0", "1.2", "-8.742278e-8"}, {}}));

// The swoosh's -20.9 and -15.1 are printed short but lie within two units of the
// float's last place; 9.3 there is the float just below 9.3.
TEST_F(MeshTest, SwooshLeftmostRingLiesJustBelow93) {
    for (int k = 0; k < 8; ++k) {
        EXPECT_LT(double{swooshMesh.vertex[24][k][1]}, 9.3) << "sample " << k;
        EXPECT_TRUE(nearPrinted(swooshMesh.vertex[24][k][1], "9.2999992", 0.0)) << "sample " << k;
    }
}

// z depends on the sample and the limit only, the same on every ring of a mesh.
TEST_F(MeshTest, SectionHeightsAreTheLimitedSinesOnEveryRing) {
    const float limited6[8] = {0.0f, 0.6f, 0.6f, 0.6f, -8.742278e-8f, -0.6f, -0.6f, -0.6f};
    const float limited8[8] = {0.0f,          0.707106769f,  0.8f,  0.707106709f,
                               -8.742278e-8f, -0.707106829f, -0.8f, -0.70710665f};
    for (const MeshView &view : meshes) {
        const float *heights = view.zLimit == 0.8f ? limited8 : limited6;
        for (int ring = 0; ring < view.rings; ++ring) {
            for (int k = 0; k < 8; ++k) {
                ASSERT_EQ(view.vertex[ring][k][2], heights[k])
                    << view.name << " ring " << ring << " sample " << k;
            }
        }
    }
}

TEST_F(MeshTest, RingTablesHoldTheUnclampedSampleCosinesAndSines) {
    const char *cosines[8] = {"1",  "0.707107",  "-4.371139e-8", "-0.707107",
                              "-1", "-0.707107", "1.3113417e-7", "0.707107"};
    const char *sines[8] = {"0",         "0.707107", "1",        "0.707107", "-8.742278e-8",
                            "-0.707107", "-1",       "-0.707107"};
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(nearPrinted(ringCos[k], cosines[k], 0.0, k % 2 == 1)) << "ringCos " << k;
        EXPECT_TRUE(nearPrinted(ringSin[k], sines[k], 0.0, k % 2 == 1)) << "ringSin " << k;
        // The very factor by which the sweep scales sample k's in-plane offset:
        // bowl ring 0 runs straight up, so its offset is 0.5 x c along +x.
        double offset = double{bowlMesh.vertex[0][k][0]} - double{bowlMesh.vertex[0][2][0]};
        EXPECT_NEAR(offset, 0.5 * double{ringCos[k]}, 3e-7) << "sample " << k;
    }
    EXPECT_EQ(ringSin[2], 1.0f) << "the table is not clamped";
    EXPECT_EQ(ringSin[6], -1.0f);
    EXPECT_EQ(ringCos[0], 1.0f);
    EXPECT_EQ(ringCos[4], -1.0f);
}

// Sample 0 lies on the right of the direction of travel and every normal points
// away from the centreline; in-plane samples have normals in the plane.
TEST_F(MeshTest, EveryNormalPointsAwayFromTheCentreline) {
    for (const MeshView &view : meshes) {
        for (int ring = 0; ring < view.rings; ++ring) {
            for (int k = 0; k < 8; ++k) {
                const float *v = view.vertex[ring][k];
                const float *n = view.normal[ring][k];
                double out[3] = {double{v[0]} - centreX(view, ring),
                                 double{v[1]} - centreY(view, ring), double{v[2]}};
                double dot = out[0] * double{n[0]} + out[1] * double{n[1]} + out[2] * double{n[2]};
                double length =
                    std::sqrt(double{n[0]} * double{n[0]} + double{n[1]} * double{n[1]} +
                              double{n[2]} * double{n[2]});
                double reach = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
                EXPECT_GT(dot, 0.5 * length * reach)
                    << view.name << " ring " << ring << " sample " << k;
            }
        }
    }
}

// With the flat top, sample 2's normal is parallel to +z and sample 6's to -z.
TEST_F(MeshTest, FlatTopNormalsAreParallelToZ) {
    for (const MeshView &view : meshes) {
        if (view.zLimit != 0.6f) {
            continue;
        }
        for (int ring = 0; ring < view.rings; ++ring) {
            for (int k : {2, 6}) {
                const float *n = view.normal[ring][k];
                EXPECT_LT(std::hypot(double{n[0]}, double{n[1]}), 1e-6 * std::fabs(double{n[2]}))
                    << view.name << " ring " << ring << " sample " << k;
                EXPECT_EQ(n[2] > 0.0f, k == 2) << view.name << " ring " << ring;
            }
        }
    }
}

TEST_F(MeshTest, NormalsAreNotOfUnitLength) {
    auto length = [](const float *n) {
        return std::sqrt(double{n[0]} * double{n[0]} + double{n[1]} * double{n[1]} +
                         double{n[2]} * double{n[2]});
    };
    EXPECT_NEAR(length(oMesh.normal[0][0]), 3.6402, 5e-5);
    EXPECT_NEAR(length(oMesh.normal[0][2]), 2.3479, 5e-5);
}

// Closed tubes: ring 0 looks at the last point and point 1. For the O that is
// points 23 and 1, which share x, so ring 0 runs straight up.
TEST_F(MeshTest, ClosedTubesWrapAroundAtRingZero) {
    for (const MeshView *view : {&meshes[0], &meshes[1], &meshes[3]}) {
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(view->vertex[0][k][1], view->vertex[0][2][1])
                << view->name << " sample " << k << ": ring 0's samples share its height";
        }
    }
    // Ring 23's direction comes from points 22 and 0: its sample 0 offset is
    // perpendicular to that chord.
    const MeshView &o = meshes[0];
    double chordX = centreX(o, 0) - centreX(o, 22);
    double chordY = centreY(o, 0) - centreY(o, 22);
    double offX = double{o.vertex[23][0][0]} - centreX(o, 23);
    double offY = double{o.vertex[23][0][1]} - centreY(o, 23);
    EXPECT_NEAR(chordX * offX + chordY * offY, 0.0, 1e-5);
    // Right of travel: the cross product of travel and offset points to -z.
    EXPECT_LT(chordX * offY - chordY * offX, 0.0);
}

// The swoosh's neighbours are taken modulo 48, not 49.
TEST_F(MeshTest, SwooshTipRingsShareTheirDirectionAndNormals) {
    const MeshView &swoosh = meshes[2];
    for (int k = 0; k < 8; ++k) {
        for (int axis = 0; axis < 2; ++axis) {
            double tip0 = double{swoosh.vertex[0][k][axis]} -
                          (axis == 0 ? centreX(swoosh, 0) : centreY(swoosh, 0));
            double tip48 = double{swoosh.vertex[48][k][axis]} -
                           (axis == 0 ? centreX(swoosh, 48) : centreY(swoosh, 48));
            EXPECT_NEAR(tip0, tip48, 4e-6) << "sample " << k << " axis " << axis;
        }
        for (int axis = 0; axis < 3; ++axis) {
            float a = swoosh.normal[0][k][axis];
            float b = swoosh.normal[48][k][axis];
            float scale = std::fabs(swoosh.normal[0][k][0]) + std::fabs(swoosh.normal[0][k][2]);
            EXPECT_NEAR(a, b, 4.0f * (std::nextafter(scale, 1e30f) - scale))
                << "normal sample " << k << " axis " << axis;
        }
        // Both tip rings are spread horizontally: their direction of travel is vertical.
        EXPECT_EQ(swoosh.vertex[0][k][1], swoosh.vertex[0][2][1]) << "sample " << k;
        EXPECT_EQ(swoosh.vertex[48][k][1], swoosh.vertex[48][2][1]) << "sample " << k;
    }
    // Ring 47's direction is from point 46 to point 0.
    double chordX = centreX(swoosh, 0) - centreX(swoosh, 46);
    double chordY = centreY(swoosh, 0) - centreY(swoosh, 46);
    double offX = double{swoosh.vertex[47][0][0]} - centreX(swoosh, 47);
    double offY = double{swoosh.vertex[47][0][1]} - centreY(swoosh, 47);
    double cosine =
        (chordX * offX + chordY * offY) / (std::hypot(chordX, chordY) * std::hypot(offX, offY));
    EXPECT_NEAR(cosine, 0.0, 1e-5);
}

TEST_F(MeshTest, BowlRingsZeroAndTwelveLieFlat) {
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(nearPrinted(bowlMesh.vertex[0][k][1], "2.8", 0.0)) << "ring 0 sample " << k;
        EXPECT_NEAR(bowlMesh.vertex[12][k][0], 0.0, 1e-6) << "ring 12 sample " << k;
    }
    EXPECT_NEAR(centreX(meshes[1], 1), centreX(meshes[1], 15), 5e-5)
        << "rings 1 and 15 share x to four decimals";
}

TEST_F(MeshTest, GRingZeroAndTheTaper) {
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(nearPrinted(gMesh.vertex[0][k][1], "4.6", 0.0)) << "sample " << k;
        EXPECT_NEAR(gMesh.vertex[0][k][0], 3.8 + 0.9 * std::cos(k * 3.1415927410125732 / 4), 1e-6)
            << "sample " << k;
    }
    // The taper narrows the tube in the plane but keeps its full depth.
    for (int k : {1, 2, 3}) {
        EXPECT_EQ(gMesh.vertex[23][k][2], 0.6f) << "sample " << k;
        EXPECT_EQ(gMesh.vertex[23][8 - k][2], -0.6f) << "sample " << 8 - k;
    }
}

// A straight centreline along +x: the middle ring's sample 0 lies to its right
// (-y), sample 2 on top, and its normals point away from the line.
TEST(SweepTest, SampleZeroLiesRightOfTheDirectionOfTravel) {
    const float x[3] = {0.0f, 1.0f, 2.0f};
    const float y[3] = {0.0f, 0.0f, 0.0f};
    const float width[3] = {0.25f, 0.25f, 0.25f};
    float vertex[3][8][3] = {};
    float normal[3][8][3] = {};
    sweepTube(vertex, x, y, width, 3, 3, 0.6f);
    computeTubeNormals(normal, vertex, 3, 3);
    EXPECT_FLOAT_EQ(vertex[1][0][0], 1.0f);
    EXPECT_FLOAT_EQ(vertex[1][0][1], -0.25f);
    EXPECT_FLOAT_EQ(vertex[1][0][2], 0.0f);
    EXPECT_FLOAT_EQ(vertex[1][2][2], 0.6f);
    EXPECT_FLOAT_EQ(vertex[1][4][1], 0.25f);
    EXPECT_LT(normal[1][0][1], 0.0f);
    EXPECT_GT(normal[1][2][2], 0.0f);
    EXPECT_GT(normal[1][4][1], 0.0f);
    EXPECT_LT(normal[1][6][2], 0.0f);
    // The height depends on the sample and the limit alone.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(vertex[0][k][2], vertex[1][k][2]) << "sample " << k;
    }
}

TEST(MeshStorageTest, RingCountsOfTheFourMeshes) {
    static_assert(sizeof oMesh.vertex == sizeof(float) * 24 * 8 * 3, "O: 24 rings");
    static_assert(sizeof bowlMesh.vertex == sizeof(float) * 16 * 8 * 3, "bowl: 16 rings");
    static_assert(sizeof swooshMesh.vertex == sizeof(float) * 49 * 8 * 3, "swoosh: 49 rings");
    static_assert(sizeof gMesh.normal == sizeof(float) * 24 * 8 * 3, "G: 24 rings");
    SUCCEED();
}

}  // namespace
