// The bowl loop, the cross-section tables filled with it, and the three letters
// drawn from it: the p (piece 2), the e (piece 3) and the n (piece 4). Their
// straight strokes copy the cross-section of one bowl ring and extrude it along
// an axis, reusing that ring's normals.
#include "geometry/bowl.h"

#include <cmath>

#include "opengl.h"

TubeMesh<16> bowlMesh;
float ringCos[samplesPerRing];
float ringSin[samplesPerRing];

void buildBowl() {
    float x[16];
    float y[16];
    float halfWidth[16];
    for (float &width : halfWidth) {
        width = 0.5f;
    }
    for (int i = 0; i < 16; ++i) {
        // 22.5 degrees: the single-precision value of pi / 8, held in double.
        double a = i * 0.39269909262657166;
        x[i] = static_cast<float>(2.15 * std::cos(a));
        float s = static_cast<float>(std::sin(a) + 1.0);
        double stretch = static_cast<double>(s) > 1.01 ? 0.7 : 0.0;
        y[i] = static_cast<float>((2.1 * static_cast<double>(s) + stretch) + 0.7);
    }
    sweepTube(bowlMesh.vertex, x, y, halfWidth, 16, 16, 0.6f);
    computeTubeNormals(bowlMesh.normal, bowlMesh.vertex, 16, 16);
    // The cosine that scales each sample's offset in the sweep, and the sine
    // before the sweep clamps it to the tube's flat top and bottom.
    for (int k = 0; k < samplesPerRing; ++k) {
        ringCos[k] = static_cast<float>(std::cos(sampleAngle(k)));
        ringSin[k] = static_cast<float>(std::sin(sampleAngle(k)));
    }
}

namespace {

// A vertical stroke: ring 0's section shifted by shiftX, from bottom up to top.
void emitUpright(double shiftX, float bottom, float top) {
    glBegin(GL_QUAD_STRIP);
    for (int step = 0; step <= samplesPerRing; ++step) {
        int k = step % samplesPerRing;
        const float *n = bowlMesh.normal[0][k];
        const float *v = bowlMesh.vertex[0][k];
        float x = static_cast<float>(static_cast<double>(v[0]) + shiftX);
        glNormal3f(n[0], n[1], n[2]);
        glVertex3f(x, bottom, v[2]);
        glVertex3f(x, top, v[2]);
    }
    glEnd();
}

// One band of the bowl, strip k, over rings first to last in order.
void emitBand(int k, int first, int last) {
    for (int r = first; r <= last; ++r) {
        emitRingPair(bowlMesh.vertex, bowlMesh.normal, r % 16, k);
    }
}

}  // namespace

void drawLetterP() {
    for (int k = 0; k < samplesPerRing; ++k) {
        glBegin(GL_QUAD_STRIP);
        emitBand(k, 0, 16);
        glEnd();
    }
    // The stem: ring 0's section moved 4.3 left, under ring 8, reaching below the bowl.
    emitUpright(-4.3, -1.6f, 6.0f);
}

void drawLetterE() {
    for (int k = 0; k < samplesPerRing; ++k) {
        glBegin(GL_QUAD_STRIP);
        emitBand(k, 0, 15);
        // Closing on ring 0 lowered by 0.4 leaves the e's slit on the right.
        emitRingPair(bowlMesh.vertex, bowlMesh.normal, 0, k, -0.4);
        glEnd();
    }
    // The crossbar: the bottom ring's section raised by 2.55, from x -2 to 2.
    glBegin(GL_QUAD_STRIP);
    for (int step = 0; step <= samplesPerRing; ++step) {
        int k = step % samplesPerRing;
        const float *n = bowlMesh.normal[12][k];
        const float *v = bowlMesh.vertex[12][k];
        float y = static_cast<float>(static_cast<double>(v[1]) + 2.55);
        glNormal3f(n[0], n[1], n[2]);
        glVertex3f(-2.0f, y, v[2]);
        glVertex3f(2.0f, y, v[2]);
    }
    glEnd();
}

void drawLetterN() {
    // The arch: the upper half of the loop, ring 0 over the top to ring 8, open at both ends.
    for (int k = 0; k < samplesPerRing; ++k) {
        glBegin(GL_QUAD_STRIP);
        emitBand(k, 0, 8);
        glEnd();
    }
    emitUpright(-4.3, 0.2f, 6.0f);
    emitUpright(0.0, 0.2f, 3.4f);
}
