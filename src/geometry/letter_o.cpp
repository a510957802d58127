// Letter O, piece 1: built once into oMesh, drawn as eight closed quad strips.
#include "geometry/letter_o.h"

#include <cmath>

#include "opengl.h"

TubeMesh<24> oMesh;

void loopCentreline(float x[24], float y[24]) {
    for (int i = 0; i < 24; ++i) {
        // 15 degrees in radians as a single-precision number, held in double.
        double a = i * 0.2617993950843811;
        float s = static_cast<float>(std::sin(a) + 1.0);
        double raise = static_cast<double>(s) > 1.01 ? 0.8 : 0.0;
        x[i] = static_cast<float>(3.8 * std::cos(a));
        y[i] = static_cast<float>(3.8 * static_cast<double>(s) + raise + 0.8);
    }
}

void buildLetterO() {
    float x[24];
    float y[24];
    float halfWidth[24];
    loopCentreline(x, y);
    for (float &w : halfWidth) {
        w = 0.6f;
    }
    sweepTube(oMesh.vertex, x, y, halfWidth, 24, 24, 0.6f);
    computeTubeNormals(oMesh.normal, oMesh.vertex, 24, 24);
}

void drawLetterO() {
    for (int k = 0; k < samplesPerRing; ++k) {
        glBegin(GL_QUAD_STRIP);
        for (int r = 0; r <= 24; ++r) {
            emitRingPair(oMesh.vertex, oMesh.normal, r % 24, k);
        }
        glEnd();
    }
}
