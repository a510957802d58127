// What each of the seven drawers emits: primitive types, vertex counts and call
// patterns per block; the tube strips' ring order with their first, last and
// closing pairs and the G's raised and the e's lowered ring; the straight strokes
// and caps of the p, e, n, G and L; and the totals of one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/callbacks.h"
#include "app/scatter.h"
#include "app/startup.h"
#include "geometry/bowl.h"
#include "geometry/letter_g.h"
#include "geometry/letter_l.h"
#include "geometry/letter_o.h"
#include "geometry/swoosh.h"
#include "gl_stream.h"
#include "near_printed.h"
#include "opengl.h"

namespace {

// The recorder is cleared before the call so that the result holds this drawer's blocks alone, and
// again afterwards so that a later test does not start with leftovers from this one.
std::vector<Primitive> emitted(void (*drawer)()) {
    clearGlCalls();
    drawer();
    std::vector<Primitive> blocks = primitives(glCalls());
    clearGlCalls();
    return blocks;
}

// The drawers read meshes that buildGeometry fills, so it must run before the first drawer call.
// GoogleTest runs SetUpTestSuite once per suite, and StrokeTest and CapTest inherit it, so each
// can be run on its own; it also means that buildGeometry may be called several times in one
// process.
class DrawerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { buildGeometry(); }
};

// The shape of one block: its mode, its vertex count and how normals go with vertices.
struct BlockShape {
    unsigned int mode;
    int vertices;
    // Any value other than "fan" and "NV" is expanded by pattern() as "NVV".
    const char *pairing;  // "NV": a normal per vertex; "NVV": one per pair; "fan": one in all
};

// The blocks stand in the order the drawer emits them, since the test compares them index by
// index.
struct DrawerShape {
    const char *name;
    void (*drawer)();
    std::vector<BlockShape> blocks;
};

// The count must not be negative, because the cast to an unsigned size would turn -1 into a huge
// length.
std::vector<BlockShape> repeated(int count, BlockShape shape) {
    return std::vector<BlockShape>(static_cast<std::size_t>(count), shape);
}

std::vector<BlockShape> joined(std::vector<BlockShape> first, const std::vector<BlockShape> &rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// A straight stroke is a strip of nine pairs, the eight samples of a ring and the first one again:
// 2 * 9 = 18 vertices.
const BlockShape bar{GL_QUAD_STRIP, 18, "NVV"};
// A cap is its centre, eight rim samples and the first rim sample again to close the disc: 1 + 8 +
// 1 = 10 vertices.
const BlockShape fan{GL_TRIANGLE_FAN, 10, "fan"};

// A tube is drawn as one strip per sample, and a strip has two vertices for each ring it visits.
// The swoosh visits 49 rings, hence 98; the O has 24 and returns to the first, 2 * 25 = 50; the p
// and e have 16 and a closing pair, 34; the n stops after 9 rings, 18; the G visits 24 without
// closing, 48. These counts must agree with the ring lists in tubeDrawers().
std::vector<DrawerShape> drawerShapes() {
    return {
        {"swoosh", drawSwoosh, repeated(samplesPerRing, {GL_QUAD_STRIP, 98, "NV"})},
        {"O", drawLetterO, repeated(samplesPerRing, {GL_QUAD_STRIP, 50, "NV"})},
        {"p", drawLetterP, joined(repeated(samplesPerRing, {GL_QUAD_STRIP, 34, "NV"}), {bar})},
        {"e", drawLetterE, joined(repeated(samplesPerRing, {GL_QUAD_STRIP, 34, "NV"}), {bar})},
        {"n", drawLetterN, joined(repeated(samplesPerRing, {GL_QUAD_STRIP, 18, "NV"}), {bar, bar})},
        {"G", drawLetterG,
         joined(repeated(samplesPerRing, {GL_QUAD_STRIP, 48, "NV"}), {bar, bar, fan})},
        {"L", drawLetterL, {bar, bar, fan}},
    };
}

// Spells out the expected order of normals (N) and vertices (V) in a block, for comparison with
// the recorded one. Four vertices give NVNVNVNV for "NV" and NVVNVV for "NVV"; a fan of ten gives
// one N and ten Vs.
std::string pattern(const BlockShape &shape) {
    std::string text;
    if (std::string(shape.pairing) == "fan") {
        return "N" + std::string(static_cast<std::size_t>(shape.vertices), 'V');
    }
    for (int i = 0; i < shape.vertices; ++i) {
        // The conditional operator binds last here: the normal is written if the pairing is "NV"
        // or the vertex opens a pair, that is, has an even index.
        text += std::string(shape.pairing) == "NV" || i % 2 == 0 ? "NV" : "V";
    }
    return text;
}

TEST_F(DrawerTest, BlocksOfEveryDrawer) {
    for (const DrawerShape &shape : drawerShapes()) {
        SCOPED_TRACE(shape.name);
        std::vector<Primitive> blocks = emitted(shape.drawer);
        // An ASSERT leaves the test at once, so the loop below cannot index past the shorter of
        // the two lists.
        ASSERT_EQ(blocks.size(), shape.blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].mode, shape.blocks[i].mode) << "block " << i;
            EXPECT_EQ(blocks[i].pattern, pattern(shape.blocks[i])) << "block " << i;
        }
    }
}

// Drawers only emit primitives: nothing but glBegin, glNormal3f, glVertex3f, glEnd.
TEST_F(DrawerTest, DrawersEmitPrimitivesOnly) {
    for (const DrawerShape &shape : drawerShapes()) {
        clearGlCalls();
        shape.drawer();
        // Tracks whether a glBegin is still open, so that nested blocks, a glEnd without its
        // glBegin and normals or vertices outside a block are reported as well as foreign calls.
        bool inside = false;
        for (const GlCall &call : glCalls()) {
            if (call.name == "glBegin") {
                EXPECT_FALSE(inside) << shape.name;
                inside = true;
            } else if (call.name == "glEnd") {
                EXPECT_TRUE(inside) << shape.name;
                inside = false;
            } else {
                EXPECT_TRUE(inside && (call.name == "glNormal3f" || call.name == "glVertex3f"))
                    << shape.name << ": " << describe(call);
            }
        }
        // Catches a last block that was never ended, which no later call would reveal.
        EXPECT_FALSE(inside) << shape.name;
    }
}

TEST_F(DrawerTest, OneFrameHas58BlocksAnd2420Vertices) {
    // The animation state is set here so that the frame does not depend on what earlier tests left
    // behind.
    randomState = 1;
    scatterPieces();
    explosion = 0.5f;
    // Cleared after the preparation, so that the totals count what display() itself emits.
    clearGlCalls();
    display();
    std::vector<Primitive> blocks = primitives(glCalls());
    std::size_t vertices = 0;
    for (const Primitive &block : blocks) {
        vertices += block.vertices.size();
    }
    // With each letter and the swoosh drawn once, the shapes above add up to the totals. Blocks: 8
    // + 8 + 9 + 9 + 10 + 11 + 3 = 58, for swoosh, O, p, e, n, G and L. Vertices: 784 + 400 + 290 +
    // 290 + 180 + 430 + 46 = 2420. A change to a ring count or stroke changes these numbers too.
    EXPECT_EQ(blocks.size(), 58u);
    EXPECT_EQ(vertices, 2420u);
}

// A tube strip k emits, ring by ring, sample k+1 then sample k of the listed
// rings, each with its own normal; lift is added to the vertex's y only.
struct RingStep {
    int ring;
    double lift;
};

// What a tube's strips are compared with. The two pointers refer to the mesh arrays themselves,
// indexed by ring, sample and axis, so the geometry must have been built by the time they are
// read. The L has no entry because it consists of bars and a cap alone.
struct TubeDrawer {
    const char *name;
    void (*drawer)();
    const float (*vertex)[samplesPerRing][3];
    const float (*normal)[samplesPerRing][3];
    std::vector<RingStep> rings;
};

// Both ends are included: ringRange(0, 8) gives nine steps. A last ring below the first gives an
// empty list.
std::vector<RingStep> ringRange(int first, int last) {
    std::vector<RingStep> steps;
    for (int r = first; r <= last; ++r) {
        steps.push_back({r, 0.0});
    }
    return steps;
}

// Appends the closing pair. It is a separate step because it may revisit ring 0 with a different
// lift from the one the strip started with.
std::vector<RingStep> followedBy(std::vector<RingStep> steps, RingStep last) {
    steps.push_back(last);
    return steps;
}

std::vector<TubeDrawer> tubeDrawers() {
    // The G's list is built from ring 1 on and ring 0 is then put in front with its lift, so that
    // ring 0 appears once, raised, and not at its mesh height.
    std::vector<RingStep> gRings = ringRange(1, 23);
    gRings.insert(gRings.begin(), RingStep{0, 1.2});
    return {
        {"swoosh", drawSwoosh, swooshMesh.vertex, swooshMesh.normal, ringRange(0, 48)},
        {"O", drawLetterO, oMesh.vertex, oMesh.normal, followedBy(ringRange(0, 23), {0, 0.0})},
        {"p", drawLetterP, bowlMesh.vertex, bowlMesh.normal,
         followedBy(ringRange(0, 15), {0, 0.0})},
        {"e", drawLetterE, bowlMesh.vertex, bowlMesh.normal,
         followedBy(ringRange(0, 15), {0, -0.4})},
        {"n", drawLetterN, bowlMesh.vertex, bowlMesh.normal, ringRange(0, 8)},
        {"G", drawLetterG, gMesh.vertex, gMesh.normal, gRings},
    };
}

// Compares position and normal exactly, without a tolerance: the drawers are expected to hand the
// mesh's floats on unchanged, apart from the lift.
void expectVertex(const EmittedVertex &got, const float *position, double lift, const float *normal,
                  const std::string &where) {
    EXPECT_EQ(got.position[0], double{position[0]}) << where;
    // The lift is added in double and the sum rounded to float once. Adding in float could differ
    // in the last bit, which the exact comparison would report. A lift of 0.0 gives back the
    // mesh's own value.
    EXPECT_EQ(got.position[1], double{static_cast<float>(double{position[1]} + lift)}) << where;
    EXPECT_EQ(got.position[2], double{position[2]}) << where;
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(got.normal[axis], double{normal[axis]}) << where << " normal " << axis;
    }
}

TEST_F(DrawerTest, TubeStripsFollowTheirRingsSampleKPlusOneFirst) {
    for (const TubeDrawer &tube : tubeDrawers()) {
        std::vector<Primitive> blocks = emitted(tube.drawer);
        // The tube strips are the first eight blocks of each of these drawers; strokes and caps
        // follow them and are checked by other tests.
        ASSERT_GE(blocks.size(), 8u) << tube.name;
        for (int k = 0; k < samplesPerRing; ++k) {
            const Primitive &strip = blocks[static_cast<std::size_t>(k)];
            ASSERT_EQ(strip.vertices.size(), 2 * tube.rings.size()) << tube.name << " strip " << k;
            // The remainder closes the tube around its section: strip 7 joins sample 0 to sample
            // 7.
            int samples[2] = {(k + 1) % samplesPerRing, k};
            for (std::size_t p = 0; p < tube.rings.size(); ++p) {
                const RingStep &step = tube.rings[p];
                for (int half = 0; half < 2; ++half) {
                    int sample = samples[half];
                    // Pair p occupies vertices 2p and 2p + 1, so the sample k half of pair 3 is
                    // vertex 7.
                    expectVertex(strip.vertices[2 * p + static_cast<std::size_t>(half)],
                                 tube.vertex[step.ring][sample], step.lift,
                                 tube.normal[step.ring][sample],
                                 std::string(tube.name) + " strip " + std::to_string(k) + " pair " +
                                     std::to_string(p));
                }
            }
        }
    }
}

// The numbers of the raised and the lowered ring as they reach OpenGL.
TEST_F(DrawerTest, RaisedAndLoweredRings) {
    std::vector<Primitive> g = emitted(drawLetterG);
    for (int k = 0; k < samplesPerRing; ++k) {
        const Primitive &strip = g[static_cast<std::size_t>(k)];
        // Vertices 0 and 1 are the strip's first pair, the raised ring 0: a mesh height of about
        // 4.6 plus 1.2 gives 5.8.
        for (int v = 0; v < 2; ++v) {
            EXPECT_TRUE(
                nearPrinted(strip.vertices[static_cast<std::size_t>(v)].position[1], "5.8", 0.0))
                << "G strip " << k;
        }
        // Nothing of ring 0 at its mesh height, and no closing pair back to it.
        for (const EmittedVertex &vertex : strip.vertices) {
            // The differences in x and y are added so that a vertex fails only if it matches ring
            // 0's sample 0 in both. The raised sample 0 keeps its x but is 1.2 higher, so it
            // passes.
            EXPECT_GT(std::fabs(vertex.position[1] - double{gMesh.vertex[0][0][1]}) +
                          std::fabs(vertex.position[0] - double{gMesh.vertex[0][0][0]}),
                      1e-3);
        }
    }
    std::vector<Primitive> e = emitted(drawLetterE);
    // The last vertex of strip 0 is sample 0 of the closing pair, whose position is lowered while
    // its normal stays that of the mesh.
    const EmittedVertex &last = e[0].vertices.back();
    EXPECT_TRUE(nearPrinted(last.position[0], "2.65", 0.0));
    EXPECT_TRUE(nearPrinted(last.position[1], "2.4", 0.0));
    EXPECT_EQ(last.position[2], 0.0);
    EXPECT_EQ(last.normal[0], double{bowlMesh.normal[0][0][0]});
    for (int k = 0; k < samplesPerRing; ++k) {
        const std::vector<EmittedVertex> &band = e[static_cast<std::size_t>(k)].vertices;
        // An e strip has 16 rings in vertices 0 to 31 and its closing pair in 32 and 33. It starts
        // on ring 0 at 2.8 and ends on the same ring 0.4 lower, at 2.4.
        EXPECT_TRUE(nearPrinted(band[0].position[1], "2.8", 0.0)) << "e strip " << k;
        EXPECT_TRUE(nearPrinted(band[32].position[1], "2.4", 0.0)) << "e strip " << k;
        EXPECT_TRUE(nearPrinted(band[33].position[1], "2.4", 0.0)) << "e strip " << k;
    }
}

// A straight stroke: nine pairs, for k = 0 to 7 and 0 again, each with one
// normal shared by its two vertices. The strokes of the p, e and n reuse the
// normals of one bowl ring; two pairs of every stroke are given as the floats
// that reach OpenGL.
struct StrokePair {
    // Index of the pair within the block: its vertices are 2 * pair and 2 * pair + 1.
    int pair;
    float first[3];
    float second[3];
    float normal[3];
};

struct StrokeCase {
    const char *name;
    void (*drawer)();
    // Index among the blocks the drawer emits. Strokes that follow eight tube strips start at 8;
    // the L has no tube, so its strokes are blocks 0 and 1.
    int block;
    int bowlRing;  // the bowl ring whose normals the stroke reuses; -1 for the G and L
    StrokePair known[2];
};

// Rounds an expected value the way it is rounded on its way to OpenGL, so that it can be compared
// exactly.
float single(double value) { return static_cast<float>(value); }

const StrokeCase strokes[] = {
    {"p stem",
     drawLetterP,
     8,
     0,
     {{1,
       {-1.79644656f, -1.60000002f, 0.600000024f},
       {-1.79644656f, 6.0f, 0.600000024f},
       {1.52593029f, -0.00853829458f, 1.27160859f}},
      {6,
       {-2.14999986f, -1.60000002f, -0.600000024f},
       {-2.14999986f, 6.0f, -0.600000024f},
       {0.0f, 0.0f, -1.63148642f}}}},
    {"e crossbar",
     drawLetterE,
     8,
     12,
     {{1,
       {-2.0f, 2.8964467f, 0.600000024f},
       {2.0f, 2.8964467f, 0.600000024f},
       {1.43051153e-07f, -1.14644289f, 0.955369055f}},
      {6,
       {-2.0f, 3.25f, -0.600000024f},
       {2.0f, 3.25f, -0.600000024f},
       {0.0f, 0.0f, -1.16357172f}}}},
    {"n left leg",
     drawLetterN,
     8,
     0,
     {{1,
       {-1.79644656f, 0.200000003f, 0.600000024f},
       {-1.79644656f, 6.0f, 0.600000024f},
       {1.52593029f, -0.00853829458f, 1.27160859f}},
      {6,
       {-2.14999986f, 0.200000003f, -0.600000024f},
       {-2.14999986f, 6.0f, -0.600000024f},
       {0.0f, 0.0f, -1.63148642f}}}},
    {"n right leg",
     drawLetterN,
     9,
     0,
     {{1,
       {2.50355339f, 0.200000003f, 0.600000024f},
       {2.50355339f, 3.4000001f, 0.600000024f},
       {1.52593029f, -0.00853829458f, 1.27160859f}},
      {6,
       {2.1500001f, 0.200000003f, -0.600000024f},
       {2.1500001f, 3.4000001f, -0.600000024f},
       {0.0f, 0.0f, -1.63148642f}}}},
    {"G stem",
     drawLetterG,
     8,
     -1,
     {{1,
       {4.63639593f, 4.63639593f, 0.63639611f},
       {4.63639593f, 0.0f, 0.63639611f},
       {0.707106769f, 0.0f, 0.707106769f}},
      {6,
       {3.0999999f, 3.0999999f, 1.18020758e-07f},
       {3.0999999f, 0.0f, 1.18020758e-07f},
       {-1.0f, 0.0f, 1.31134172e-07f}}}},
    {"G horizontal piece",
     drawLetterG,
     9,
     -1,
     {{1,
       {3.36360383f, 3.36360383f, 0.63639611f},
       {0.0f, 3.36360383f, 0.63639611f},
       {0.0f, -0.707106769f, 0.707106769f}},
      {6,
       {4.9000001f, 4.9000001f, 1.18020758e-07f},
       {0.0f, 4.9000001f, 1.18020758e-07f},
       {0.0f, 1.0f, 1.31134172e-07f}}}},
    {"L vertical stroke",
     drawLetterL,
     0,
     -1,
     {{1,
       {0.63639611f, 9.60000038f, 0.63639611f},
       {0.63639611f, 1.53639615f, 0.63639611f},
       {0.707106769f, 0.0f, 0.707106769f}},
      {6,
       {-0.899999976f, 9.60000038f, 1.18020758e-07f},
       {-0.899999976f, 0.0f, 1.18020758e-07f},
       {-1.0f, 0.0f, 1.31134172e-07f}}}},
    {"L horizontal stroke",
     drawLetterL,
     1,
     -1,
     {{1,
       {0.63639611f, 1.53639615f, 0.63639611f},
       {5.5999999f, 1.53639615f, 0.63639611f},
       {0.0f, 0.707106769f, 0.707106769f}},
      {6,
       {-0.899999976f, 0.0f, 1.18020758e-07f},
       {5.5999999f, 0.0f, 1.18020758e-07f},
       {0.0f, -1.0f, 1.31134172e-07f}}}},
};

// Taking DrawerTest as a base brings in the geometry set-up; WithParamInterface adds GetParam(),
// so each entry of strokes runs as a test of its own.
class StrokeTest : public DrawerTest, public testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokeTest, NinePairsClosingOnSampleZero) {
    const StrokeCase &stroke = GetParam();
    std::vector<Primitive> blocks = emitted(stroke.drawer);
    // The reference points into blocks, which therefore has to stay a named variable. at() throws
    // if the drawer emitted too few blocks, which fails the test instead of reading out of range.
    const std::vector<EmittedVertex> &pairs =
        blocks.at(static_cast<std::size_t>(stroke.block)).vertices;
    ASSERT_EQ(pairs.size(), std::size_t{2 * (samplesPerRing + 1)});
    for (int step = 0; step <= samplesPerRing; ++step) {
        const EmittedVertex &first = pairs[static_cast<std::size_t>(2 * step)];
        const EmittedVertex &second = pairs[static_cast<std::size_t>(2 * step + 1)];
        // The last pair closes the stroke on sample 0's pair.
        const EmittedVertex &closed = pairs[static_cast<std::size_t>(2 * samplesPerRing)];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(first.normal[axis], second.normal[axis]) << "pair " << step;
            // The closing pair, vertices 16 and 17, is compared once, when the loop stands on the
            // pair it must repeat.
            if (step == 0) {
                EXPECT_EQ(closed.position[axis], first.position[axis]) << "closing pair";
                EXPECT_EQ(closed.normal[axis], first.normal[axis]) << "closing pair";
            }
            if (stroke.bowlRing >= 0) {
                // Step 8 wraps to sample 0, so the closing pair must carry the ring's first normal
                // again.
                EXPECT_EQ(first.normal[axis],
                          double{bowlMesh.normal[stroke.bowlRing][step % samplesPerRing][axis]})
                    << "pair " << step;
            }
        }
    }
    for (const StrokePair &known : stroke.known) {
        const EmittedVertex &first = pairs[static_cast<std::size_t>(2 * known.pair)];
        const EmittedVertex &second = pairs[static_cast<std::size_t>(2 * known.pair + 1)];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(first.position[axis], double{known.first[axis]})
                << "pair " << known.pair << " axis " << axis;
            EXPECT_EQ(second.position[axis], double{known.second[axis]})
                << "pair " << known.pair << " axis " << axis;
            EXPECT_EQ(first.normal[axis], double{known.normal[axis]})
                << "pair " << known.pair << " axis " << axis;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drawers, StrokeTest, testing::ValuesIn(strokes),
                         [](const testing::TestParamInfo<StrokeCase> &param) {
                             // GoogleTest accepts letters, digits and underscores in a parameter's
                             // name, so spaces are replaced: "p stem" becomes p_stem. Names must
                             // stay unique within the suite.
                             std::string name;
                             for (const char *c = param.param.name; *c != '\0'; ++c) {
                                 name += *c == ' ' ? '_' : *c;
                             }
                             return name;
                         });

// Known points of the strokes, as they reach OpenGL.
TEST_F(DrawerTest, StrokeLandmarks) {
    std::vector<Primitive> p = emitted(drawLetterP);
    const EmittedVertex &stemStart = p.at(8).vertices[0];
    EXPECT_TRUE(nearPrinted(stemStart.position[0], "-1.65", 0.0));
    // The expected value is the float nearest to -1.6 widened to double; the double -1.6 is a
    // different number and would not compare equal. Values such as 6.0 and -2.0 are exact in both
    // types and need no such care.
    EXPECT_EQ(stemStart.position[1], double{-1.6f});
    EXPECT_EQ(stemStart.position[2], 0.0);
    EXPECT_EQ(stemStart.normal[0], double{bowlMesh.normal[0][0][0]});

    // The vertices are copied because the vector returned by emitted() is destroyed at the end of
    // this statement; a reference into it would dangle.
    std::vector<EmittedVertex> crossbar = emitted(drawLetterE).at(8).vertices;
    EXPECT_EQ(crossbar[0].position[0], -2.0);
    EXPECT_TRUE(nearPrinted(crossbar[0].position[1], "2.75", 0.0));
    EXPECT_EQ(crossbar[1].position[0], 2.0);
    EXPECT_TRUE(nearPrinted(crossbar[1].position[1], "2.75", 0.0));
    EXPECT_LT(crossbar[0].normal[1], 0.0) << "the bottom ring's sample 0 points down";

    std::vector<Primitive> n = emitted(drawLetterN);
    EXPECT_TRUE(nearPrinted(n[8].vertices[0].position[0], "-1.65", 0.0));
    EXPECT_TRUE(nearPrinted(n[9].vertices[0].position[0], "2.65", 0.0));
    EXPECT_EQ(n[8].vertices[0].position[1], double{0.2f});
    EXPECT_EQ(n[9].vertices[0].position[1], double{0.2f});
    EXPECT_EQ(n[8].vertices[1].position[1], 6.0);
    EXPECT_EQ(n[9].vertices[1].position[1], double{3.4f});

    std::vector<Primitive> g = emitted(drawLetterG);
    // Vertex 4 is the first of pair 2, at 90 degrees, where x = 4 + 0.9 = 4.9 and the normal
    // points straight along x.
    const EmittedVertex &stemSide = g[8].vertices[4];  // pair 2: s = 1
    EXPECT_TRUE(nearPrinted(stemSide.position[0], "4.9", 0.0));
    EXPECT_EQ(stemSide.normal[0], 1.0);
    // Vertex 13 is the second of pair 6. In the horizontal piece the offset is subtracted from the
    // height, so y = 4 - 0.9 * -1 = 4.9, the upper edge.
    const EmittedVertex &barTop = g[9].vertices[13];  // pair 6: s = -1
    EXPECT_TRUE(nearPrinted(barTop.position[1], "4.9", 0.0));
    EXPECT_EQ(barTop.normal[1], 1.0);

    // The L spans x from -0.9 to 5.6 and y from 0 to 9.6.
    std::vector<Primitive> l = emitted(drawLetterL);
    // The limits start far outside the letter, so that the first vertex replaces them.
    double low[2] = {1e9, 1e9};
    double high[2] = {-1e9, -1e9};
    for (const Primitive &block : l) {
        for (const EmittedVertex &vertex : block.vertices) {
            for (int axis = 0; axis < 2; ++axis) {
                low[axis] = std::fmin(low[axis], vertex.position[axis]);
                high[axis] = std::fmax(high[axis], vertex.position[axis]);
            }
        }
    }
    EXPECT_TRUE(nearPrinted(low[0], "-0.9", 0.0));
    EXPECT_EQ(high[0], double{5.6f});
    EXPECT_EQ(low[1], 0.0);
    EXPECT_EQ(high[1], double{9.6f});
    // The strokes share their mitre ring exactly.
    for (int step = 0; step <= samplesPerRing; ++step) {
        for (int axis = 0; axis < 3; ++axis) {
            // The vertical stroke ends, with the second vertex of each pair, where the horizontal
            // one begins with its first. Equality is exact because even a last-bit difference
            // could open a crack at the corner.
            EXPECT_EQ(l[1].vertices[static_cast<std::size_t>(2 * step)].position[axis],
                      l[0].vertices[static_cast<std::size_t>(2 * step + 1)].position[axis])
                << "pair " << step;
        }
    }
}

// The bar and cap normals of the G and the L are of unit length.
TEST_F(DrawerTest, StrokeAndCapNormalsHaveUnitLength) {
    // The p, e and n are left out because their strokes borrow bowl normals, which are not of unit
    // length: one of those listed above is (0, 0, -1.63).
    for (void (*drawer)() : {drawLetterG, drawLetterL}) {
        std::vector<Primitive> blocks = emitted(drawer);
        // Both letters end with two bars and a fan, so the last three blocks are the ones to
        // measure; the G's tube strips before them are skipped.
        for (std::size_t b = blocks.size() - 3; b < blocks.size(); ++b) {
            for (const EmittedVertex &vertex : blocks[b].vertices) {
                double length = std::sqrt(vertex.normal[0] * vertex.normal[0] +
                                          vertex.normal[1] * vertex.normal[1] +
                                          vertex.normal[2] * vertex.normal[2]);
                // The tolerance allows for components rounded to float, such as 0.707106769 twice.
                EXPECT_NEAR(length, 1.0, 1e-6) << "block " << b;
            }
        }
    }
}

// One end cap: the fan's single normal, its centre and its rim in the order of emission.
struct CapCase {
    const char *name;
    void (*drawer)();
    double normal[3];
    double centre[3];
    // The rim as it reaches OpenGL: samples 0 to 7 and 0 again for the G, 7
    // down to 0 and 7 again for the L, so that both caps face out of the letter.
    float rim[samplesPerRing + 1][3];
};

// Like StrokeTest, it inherits the geometry set-up and runs once for each entry of caps.
class CapTest : public DrawerTest, public testing::WithParamInterface<CapCase> {};

// The fan: one normal, the centre, the rim samples and the first rim sample again.
TEST_P(CapTest, FanOrder) {
    const CapCase &cap = GetParam();
    std::vector<Primitive> blocks = emitted(cap.drawer);
    // The cap is the last block of both letters, so back() finds it whatever number of strips
    // comes before.
    const Primitive &fanBlock = blocks.back();
    ASSERT_EQ(fanBlock.mode, static_cast<unsigned int>(GL_TRIANGLE_FAN));
    ASSERT_EQ(fanBlock.vertices.size(), std::size_t{samplesPerRing + 2});
    for (int axis = 0; axis < 3; ++axis) {
        // The centre is held in double and rounded here, so that a plain 4.0 and a widened 0.9f
        // can both be written in the table.
        EXPECT_EQ(fanBlock.vertices[0].position[axis], double{single(cap.centre[axis])});
        EXPECT_EQ(fanBlock.vertices[0].normal[axis], cap.normal[axis]);
    }
    for (int i = 0; i <= samplesPerRing; ++i) {
        // Vertex 0 is the centre, so rim entry i is vertex i + 1; entry 8 repeats entry 0.
        const EmittedVertex &got = fanBlock.vertices[static_cast<std::size_t>(i + 1)];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(got.position[axis], double{cap.rim[i][axis]})
                << "rim " << i << " axis " << axis;
        }
    }
}

const CapCase caps[] = {
    {"G",
     drawLetterG,
     {-1.0, 0.0, 0.0},
     {0.0, 4.0, 0.0},
     {
         {0.0f, 4.0f, 0.899999976f},
         {0.0f, 4.63639593f, 0.63639611f},
         {0.0f, 4.9000001f, -3.93402502e-08f},
         {0.0f, 4.63639593f, -0.63639617f},
         {0.0f, 4.0f, -0.899999976f},
         {0.0f, 3.36360383f, -0.63639605f},
         {0.0f, 3.0999999f, 1.18020758e-07f},
         {0.0f, 3.36360407f, 0.63639617f},
         {0.0f, 4.0f, 0.899999976f},
     }},
    {"L",
     drawLetterL,
     {1.0, 0.0, 0.0},
     {5.6f, 0.9f, 0.0},
     {
         {5.5999999f, 0.263604015f, 0.63639617f},
         {5.5999999f, 0.0f, 1.18020758e-07f},
         {5.5999999f, 0.263603866f, -0.63639605f},
         {5.5999999f, 0.899999917f, -0.899999976f},
         {5.5999999f, 1.53639603f, -0.63639617f},
         {5.5999999f, 1.79999995f, -3.93402502e-08f},
         {5.5999999f, 1.53639615f, 0.63639611f},
         {5.5999999f, 0.899999976f, 0.899999976f},
         {5.5999999f, 0.263604015f, 0.63639617f},
     }},
};

INSTANTIATE_TEST_SUITE_P(Drawers, CapTest, testing::ValuesIn(caps),
                         [](const testing::TestParamInfo<CapCase> &param) {
                             return std::string(param.param.name);
                         });

}  // namespace
