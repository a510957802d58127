// Swoosh, piece 0: built once into swooshMesh, drawn as eight open quad strips.
#include "geometry/swoosh.h"

#include <cmath>

#include "opengl.h"

TubeMesh<49> swooshMesh;

void buildSwoosh() {
    float x[49];
    float y[49];
    float halfWidth[49];
    for (int i = 0; i < 49; ++i) {
        float f = static_cast<float>(i);
        // From 45 to 315 degrees in steps of 5.625, with the single-precision pi.
        double angle =
            (static_cast<double>(f) * static_cast<double>(0.75f) + static_cast<double>(6.0f)) *
            static_cast<double>(3.1415927f) * 0.041666666666666664;
        x[i] = static_cast<float>(18.0 * std::cos(angle));
        y[i] = static_cast<float>(9.3 * (std::sin(angle) + 1.0));
        // The exponent rises from 0 at the tips to 1 at point 24.
        double exponent = std::sin(static_cast<double>(f) * static_cast<double>(0.06544985f));
        halfWidth[i] = static_cast<float>(std::pow(3.5, exponent) - 0.6);
    }
    // Neighbours modulo 48: the tip rings 0 and 48 both look at points 1 and 47.
    sweepTube(swooshMesh.vertex, x, y, halfWidth, 49, 48, 0.8f);
    computeTubeNormals(swooshMesh.normal, swooshMesh.vertex, 49, 48);
}

void drawSwoosh() {
    for (int k = 0; k < samplesPerRing; ++k) {
        glBegin(GL_QUAD_STRIP);
        for (int r = 0; r < 49; ++r) {
            emitRingPair(swooshMesh.vertex, swooshMesh.normal, r, k);
        }
        glEnd();
    }
}
