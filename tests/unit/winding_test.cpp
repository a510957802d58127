// One property over every face that the seven drawers emit: the winding, taken
// counter-clockwise, gives a face normal on the same side as the normals of the
// face's vertices. Since every vertex normal points out of the solid, culling the
// clockwise faces removes exactly the inner surfaces.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/scene.h"
#include "app/startup.h"
#include "geometry/bowl.h"
#include "geometry/letter_g.h"
#include "geometry/letter_l.h"
#include "geometry/letter_o.h"
#include "geometry/swoosh.h"
#include "gl_stream.h"
#include "opengl.h"

namespace {

struct Face {
    const EmittedVertex *corner[3];              // in the order OpenGL winds the triangle
    std::vector<const EmittedVertex *> shading;  // every vertex whose normal lights the face
    std::string where;
};

// A GL_QUAD_STRIP's quad i is wound 2i, 2i+1, 2i+3, 2i+2; a fan's triangle i is
// 0, i, i+1. A quad is checked as its two triangles, each against all four normals.
std::vector<Face> faces(const Primitive &block, const std::string &where) {
    std::vector<Face> result;
    const std::vector<EmittedVertex> &v = block.vertices;
    if (block.mode == GL_QUAD_STRIP) {
        for (std::size_t i = 0; 2 * i + 3 < v.size(); ++i) {
            const EmittedVertex *quad[4] = {&v[2 * i], &v[2 * i + 1], &v[2 * i + 3], &v[2 * i + 2]};
            std::vector<const EmittedVertex *> all(quad, quad + 4);
            std::string name = where + " quad " + std::to_string(i);
            result.push_back(Face{{quad[0], quad[1], quad[2]}, all, name + " first half"});
            result.push_back(Face{{quad[0], quad[2], quad[3]}, all, name + " second half"});
        }
    } else if (block.mode == GL_TRIANGLE_FAN) {
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            result.push_back(Face{{&v[0], &v[i], &v[i + 1]},
                                  {&v[0], &v[i], &v[i + 1]},
                                  where + " triangle " + std::to_string(i - 1)});
        }
    }
    return result;
}

// The face normal from the winding: the cross product of the two edges from corner 0.
struct FaceNormal {
    double x, y, z;
    double dot(const double *n) const { return x * n[0] + y * n[1] + z * n[2]; }
    bool zero() const { return x == 0.0 && y == 0.0 && z == 0.0; }
};

FaceNormal windingNormal(const Face &face) {
    const double *p0 = face.corner[0]->position;
    const double *p1 = face.corner[1]->position;
    const double *p2 = face.corner[2]->position;
    double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    return FaceNormal{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
}

struct Drawer {
    const char *name;
    void (*draw)();
};

const Drawer drawers[] = {{"swoosh", drawSwoosh}, {"O", drawLetterO}, {"p", drawLetterP},
                          {"e", drawLetterE},     {"n", drawLetterN}, {"G", drawLetterG},
                          {"L", drawLetterL}};
static_assert(std::size(drawers) == pieceCount, "every piece's drawer is checked");

TEST(WindingTest, EveryFaceIsCounterClockwiseSeenFromWhereItsNormalsPoint) {
    buildGeometry();
    int checked = 0;
    int degenerate = 0;
    for (const Drawer &drawer : drawers) {
        clearGlCalls();
        drawer.draw();
        std::vector<Primitive> blocks = primitives(glCalls());
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            std::string where = std::string(drawer.name) + " block " + std::to_string(b);
            for (const Face &face : faces(blocks[b], where)) {
                FaceNormal normal = windingNormal(face);
                if (normal.zero()) {
                    ++degenerate;  // no area, nothing to cull
                    continue;
                }
                ++checked;
                for (const EmittedVertex *vertex : face.shading) {
                    EXPECT_GT(normal.dot(vertex->normal), 0.0) << face.where;
                }
            }
        }
    }
    clearGlCalls();
    // One frame holds 1,144 quads (2,288 triangles) and 16 fan triangles.
    EXPECT_EQ(checked + degenerate, 2304);
    EXPECT_EQ(degenerate, 0) << "no face of the logo is without area";
}

// The property fails for a face wound the other way, so it does look at the winding.
TEST(WindingTest, AReversedStripWouldFail) {
    buildGeometry();
    clearGlCalls();
    drawLetterO();
    Primitive strip = primitives(glCalls()).front();
    clearGlCalls();
    for (std::size_t i = 0; i + 1 < strip.vertices.size(); i += 2) {
        std::swap(strip.vertices[i], strip.vertices[i + 1]);
    }
    for (const Face &face : faces(strip, "reversed O strip 0")) {
        EXPECT_LT(windingNormal(face).dot(face.corner[0]->normal), 0.0) << face.where;
    }
}

}  // namespace
