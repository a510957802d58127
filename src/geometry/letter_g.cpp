// Letter G, piece 5: the body from gMesh; the bar and its cap computed from the
// cross-section tables on every call.
#include "geometry/letter_g.h"

#include "geometry/bowl.h"
#include "geometry/letter_o.h"
#include "opengl.h"

TubeMesh<24> gMesh;

void buildLetterG() {
    float x[24];
    float y[24];
    float halfWidth[24];
    loopCentreline(x, y);
    for (int i = 0; i < 24; ++i) {
        // Full width up to ring 18, then an eighth of it less per ring.
        halfWidth[i] = i <= 18 ? 0.9f : static_cast<float>(0.9 - (i - 18) * 0.9 * 0.125);
    }
    sweepTube(gMesh.vertex, x, y, halfWidth, 24, 24, 0.6f);
    computeTubeNormals(gMesh.normal, gMesh.vertex, 24, 24);
}

void drawLetterG() {
    // The body: ring 0 raised by 1.2 is the upper terminal; the gap between
    // ring 23 and ring 0 is the G's opening.
    for (int k = 0; k < samplesPerRing; ++k) {
        glBegin(GL_QUAD_STRIP);
        emitRingPair(gMesh.vertex, gMesh.normal, 0, k, 1.2);
        for (int r = 1; r < 24; ++r) {
            emitRingPair(gMesh.vertex, gMesh.normal, r, k);
        }
        glEnd();
    }
    // The stem: radius 0.9 about x = 4, from the base line up to the mitre plane x = y.
    glBegin(GL_QUAD_STRIP);
    for (int step = 0; step <= samplesPerRing; ++step) {
        double s = ringSin[step % samplesPerRing];
        double c = ringCos[step % samplesPerRing];
        float across = static_cast<float>(4.0 + 0.9 * s);
        float depth = static_cast<float>(0.9 * c);
        glNormal3f(static_cast<float>(s), 0.0f, static_cast<float>(c));
        glVertex3f(across, across, depth);
        glVertex3f(across, 0.0f, depth);
    }
    glEnd();
    // The horizontal piece about y = 4, from the mitre plane to x = 0; the minus
    // sign keeps this strip, which runs towards -x, facing outward.
    glBegin(GL_QUAD_STRIP);
    for (int step = 0; step <= samplesPerRing; ++step) {
        double s = ringSin[step % samplesPerRing];
        double c = ringCos[step % samplesPerRing];
        float height = static_cast<float>(4.0 - 0.9 * s);
        float depth = static_cast<float>(0.9 * c);
        glNormal3f(0.0f, static_cast<float>(-s), static_cast<float>(c));
        glVertex3f(height, height, depth);
        glVertex3f(0.0f, height, depth);
    }
    glEnd();
    // The cap closing the bar at x = 0, facing -x.
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(-1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 4.0f, 0.0f);
    for (int step = 0; step <= samplesPerRing; ++step) {
        double s = ringSin[step % samplesPerRing];
        double c = ringCos[step % samplesPerRing];
        glVertex3f(0.0f, static_cast<float>(4.0 + 0.9 * s), static_cast<float>(0.9 * c));
    }
    glEnd();
}
