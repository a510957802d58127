// The four tube meshes and the cross-section tables as data: centreline points,
// half-widths, vertices and normals against their known values, the section
// heights, the neighbour rule of the closed tubes and of the swoosh, and the
// outward normals. Also the sweep itself on a small straight centreline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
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
    const float (*vertex)[samplesPerRing][3];
    const float (*normal)[samplesPerRing][3];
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

// Rows of every mesh to the last bit, as the floats that print back to them:
// the named points and the samples where a slip of one unit in the last place
// shows (an offset kept in double instead of a float, a double pi in the bowl).
struct SampleRow {
    const char *mesh;
    int ring;
    int sample;
    float vertex[3];
    float normal[3];
};

class SampleTest : public MeshTest, public testing::WithParamInterface<SampleRow> {};

TEST_P(SampleTest, VertexAndNormalToTheLastBit) {
    const SampleRow &row = GetParam();
    const MeshView &view = mesh(row.mesh);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(view.vertex[row.ring][row.sample][axis], row.vertex[axis]) << "vertex " << axis;
        EXPECT_EQ(view.normal[row.ring][row.sample][axis], row.normal[axis]) << "normal " << axis;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, SampleTest,
    testing::Values(
        SampleRow{
            "oMesh", 0, 0, {4.4000001f, 4.5999999f, 0.0f}, {3.64018893f, -0.0120655065f, 0.0f}},
        SampleRow{
            "oMesh", 0, 2, {3.79999995f, 4.5999999f, 0.600000024f}, {0.0f, -0.0f, 2.34789872f}},
        SampleRow{"oMesh",
                  0,
                  4,
                  {3.19999981f, 4.5999999f, -8.74227766e-08f},
                  {-3.00066972f, -0.0120657925f, -5.96179461e-07f}},
        SampleRow{"oMesh", 6, 0, {-1.66103277e-07f, 9.80000019f, 0.0f}, {0.0f, 2.73312926f, 0.0f}},
        SampleRow{"oMesh",
                  18,
                  0,
                  {5.71034491e-07f, 0.199999988f, 0.0f},
                  {3.57627869e-07f, -2.73312926f, 2.03633988e-07f}},
        SampleRow{"oMesh",
                  17,
                  4,
                  {-0.828220546f, 1.50903726f, -8.74227766e-08f},
                  {0.514462173f, 1.9200002f, -2.16288484e-07f}},
        SampleRow{"oMesh",
                  1,
                  5,
                  {3.25360084f, 6.30489969f, -0.600000024f},
                  {-1.49272084f, -0.271357834f, -1.51715267f}},
        SampleRow{"oMesh",
                  13,
                  0,
                  {-4.25007343f, 3.46119595f, 0.0f},
                  {-2.64000082f, -0.707386255f, 1.049042e-06f}},
        SampleRow{
            "oMesh", 22, 0, {3.81051207f, 2.40000057f, 0.0f}, {2.36695981f, -1.36656427f, 0.0f}},
        SampleRow{"swooshMesh",
                  0,
                  0,
                  {13.1279211f, 15.8760929f, 0.0f},
                  {21.0940628f, 0.406330645f, 0.0f}},
        SampleRow{"swooshMesh",
                  0,
                  2,
                  {12.7279215f, 15.8760929f, 0.800000012f},
                  {-8.56995143e-07f, -1.13686838e-13f, 8.13341904f}},
        SampleRow{
            "swooshMesh", 24, 0, {-20.8999996f, 9.29999924f, 0.0f}, {-4.10927343f, -0.0f, -0.0f}},
        SampleRow{"swooshMesh",
                  24,
                  4,
                  {-15.1000004f, 9.29999924f, -8.74227766e-08f},
                  {1.04728377f, 0.0f, -0.0f}},
        SampleRow{"swooshMesh",
                  48,
                  0,
                  {13.127924f, 2.72390795f, 0.0f},
                  {21.0940628f, 0.406330645f, 0.0f}},
        SampleRow{"swooshMesh",
                  27,
                  4,
                  {-14.795887f, 8.02649498f, -8.74227766e-08f},
                  {1.48585379f, 0.708923459f, -2.39031124e-07f}},
        SampleRow{"swooshMesh",
                  18,
                  7,
                  {-16.0831261f, 15.9109364f, -0.70710665f},
                  {-1.30995107f, 1.87378776f, -7.36943865f}},
        SampleRow{"swooshMesh",
                  36,
                  0,
                  {-7.27022362f, -1.07668352f, 0.0f},
                  {-0.661344409f, -4.9812398f, 6.29830765e-07f}},
        SampleRow{"bowlMesh",
                  0,
                  0,
                  {2.6500001f, 2.79999995f, 0.0f},
                  {3.16913986f, -0.0241501816f, 6.29651481e-07f}},
        SampleRow{"bowlMesh",
                  0,
                  4,
                  {1.6500001f, 2.79999995f, -8.74227766e-08f},
                  {-2.36830854f, -0.0241504684f, -2.35270306e-07f}},
        SampleRow{"bowlMesh",
                  12,
                  0,
                  {3.36271398e-07f, 0.199999988f, 0.0f},
                  {2.86102306e-07f, -2.42470479f, 1.20436397e-07f}},
        SampleRow{"bowlMesh",
                  12,
                  4,
                  {2.27605526e-07f, 1.20000005f, -8.74227766e-08f},
                  {-1.43051153e-07f, 1.52458847f, 0.0f}},
        SampleRow{"bowlMesh",
                  10,
                  4,
                  {-1.17090964f, 1.67276371f, -8.74227766e-08f},
                  {1.04186285f, 1.06893301f, -1.06188949e-07f}},
        SampleRow{"bowlMesh",
                  1,
                  7,
                  {2.32606602f, 4.40154791f, -0.600000024f},
                  {1.46270871f, 0.44173938f, -1.27319419f}},
        SampleRow{"bowlMesh",
                  3,
                  7,
                  {0.955368936f, 5.76789284f, -0.600000024f},
                  {0.429423243f, 1.06039286f, -0.953369796f}},
        SampleRow{"bowlMesh",
                  11,
                  4,
                  {-0.635244966f, 1.32335556f, -8.74227766e-08f},
                  {0.567316413f, 1.40509188f, -1.39583335e-07f}},
        SampleRow{
            "gMesh", 0, 0, {4.69999981f, 4.5999999f, 0.0f}, {3.62536573f, -0.670098245f, 0.0f}},
        SampleRow{"gMesh",
                  17,
                  4,
                  {-0.750574887f, 1.79881501f, -8.74227766e-08f},
                  {0.466231465f, 1.74000025f, -1.7285349e-07f}},
        SampleRow{"gMesh",
                  20,
                  0,
                  {2.23750067f, 0.724536598f, 0.0f},
                  {1.61571813f, -2.2769053f, 1.13095105e-07f}},
        SampleRow{"gMesh",
                  21,
                  4,
                  {2.28925848f, 2.31074214f, -8.74227766e-08f},
                  {-1.23759556f, 1.60642231f, 0.0f}},
        SampleRow{"gMesh",
                  9,
                  7,
                  {-3.13700604f, 8.53700542f, -0.600000024f},
                  {-0.974299967f, 0.974300206f, -2.06680274f}}),
    [](const testing::TestParamInfo<SampleRow> &param) {
        return std::string(param.param.mesh) + "_ring" + std::to_string(param.param.ring) +
               "_sample" + std::to_string(param.param.sample);
    });

// FNV-1a over a mesh's bytes, vertices then normals.
std::uint64_t digest(const void *data, std::size_t size) {
    std::uint64_t hash = 14695981039346656037u;
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211u;
    }
    return hash;
}

// Every bit of every mesh: the rows above say where a slip lies, this catches
// one in any other float. A deliberate change of the geometry changes the GL
// stream, the goldens and these numbers together.
TEST_F(MeshTest, EveryBitOfEveryMesh) {
    EXPECT_EQ(digest(&oMesh, sizeof oMesh), 0xaa86418edfb16b02u) << "oMesh";
    EXPECT_EQ(digest(&bowlMesh, sizeof bowlMesh), 0xf12d4cd1a073a1bcu) << "bowlMesh";
    EXPECT_EQ(digest(&swooshMesh, sizeof swooshMesh), 0x03b9af6d7bb275f4u) << "swooshMesh";
    EXPECT_EQ(digest(&gMesh, sizeof gMesh), 0xb40c9f727928be8du) << "gMesh";
}

// The swoosh's -20.9 and -15.1 are printed short but lie within two units of the
// float's last place; 9.3 there is the float just below 9.3.
TEST_F(MeshTest, SwooshLeftmostRingLiesJustBelow93) {
    for (int k = 0; k < samplesPerRing; ++k) {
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
            for (int k = 0; k < samplesPerRing; ++k) {
                ASSERT_EQ(view.vertex[ring][k][2], heights[k])
                    << view.name << " ring " << ring << " sample " << k;
            }
        }
    }
}

TEST_F(MeshTest, RingTablesHoldTheUnclampedSampleCosinesAndSines) {
    // The single-precision pi puts the zeros of the tables just off zero.
    const float cosines[samplesPerRing] = {1.0f,  0.707106769f,  -4.37113883e-08f, -0.707106829f,
                                           -1.0f, -0.707106709f, 1.31134172e-07f,  0.707106888f};
    const float sines[samplesPerRing] = {0.0f,         0.707106769f,     1.0f,
                                         0.707106709f, -8.74227766e-08f, -0.707106829f,
                                         -1.0f,        -0.70710665f};
    for (int k = 0; k < samplesPerRing; ++k) {
        EXPECT_EQ(ringCos[k], cosines[k]) << "ringCos " << k;
        EXPECT_EQ(ringSin[k], sines[k]) << "ringSin " << k << ": the table is not clamped";
        // The very factor by which the sweep scales sample k's in-plane offset:
        // bowl ring 0 runs straight up, so its offset is 0.5 x c along +x.
        double offset = double{bowlMesh.vertex[0][k][0]} - double{bowlMesh.vertex[0][2][0]};
        EXPECT_NEAR(offset, 0.5 * double{ringCos[k]}, 3e-7) << "sample " << k;
    }
}

// Sample 0 lies on the right of the direction of travel and every normal points
// away from the centreline; in-plane samples have normals in the plane.
TEST_F(MeshTest, EveryNormalPointsAwayFromTheCentreline) {
    for (const MeshView &view : meshes) {
        for (int ring = 0; ring < view.rings; ++ring) {
            for (int k = 0; k < samplesPerRing; ++k) {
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
        for (int k = 0; k < samplesPerRing; ++k) {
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
    for (int k = 0; k < samplesPerRing; ++k) {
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
    for (int k = 0; k < samplesPerRing; ++k) {
        EXPECT_TRUE(nearPrinted(bowlMesh.vertex[0][k][1], "2.8", 0.0)) << "ring 0 sample " << k;
        EXPECT_NEAR(bowlMesh.vertex[12][k][0], 0.0, 1e-6) << "ring 12 sample " << k;
    }
    EXPECT_NEAR(centreX(meshes[1], 1), centreX(meshes[1], 15), 5e-5)
        << "rings 1 and 15 share x to four decimals";
}

TEST_F(MeshTest, GRingZeroAndTheTaper) {
    for (int k = 0; k < samplesPerRing; ++k) {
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
    float vertex[3][samplesPerRing][3] = {};
    float normal[3][samplesPerRing][3] = {};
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
    for (int k = 0; k < samplesPerRing; ++k) {
        EXPECT_EQ(vertex[0][k][2], vertex[1][k][2]) << "sample " << k;
    }
}

}  // namespace
