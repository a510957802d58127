// Letter L, piece 6: no mesh; computed on every call from the cross-section tables.
#include "geometry/letter_l.h"

#include "geometry/bowl.h"
#include "opengl.h"

void drawLetterL() {
    // The vertical stroke about x = 0, from its open top at y 9.6 down to the
    // mitre plane y = x + 0.9.
    glBegin(GL_QUAD_STRIP);
    for (int step = 0; step <= samplesPerRing; ++step) {
        double s = ringSin[step % samplesPerRing];
        double c = ringCos[step % samplesPerRing];
        float across = static_cast<float>(0.9 * s);
        float depth = static_cast<float>(0.9 * c);
        glNormal3f(static_cast<float>(s), 0.0f, static_cast<float>(c));
        glVertex3f(across, 9.6f, depth);
        glVertex3f(across, static_cast<float>((s + 1.0) * 0.9), depth);
    }
    glEnd();
    // The horizontal stroke about y = 0.9, sharing the mitre ring, to x = 5.6.
    glBegin(GL_QUAD_STRIP);
    for (int step = 0; step <= samplesPerRing; ++step) {
        double s = ringSin[step % samplesPerRing];
        double c = ringCos[step % samplesPerRing];
        float height = static_cast<float>((s + 1.0) * 0.9);
        float depth = static_cast<float>(0.9 * c);
        glNormal3f(0.0f, static_cast<float>(s), static_cast<float>(c));
        glVertex3f(static_cast<float>(0.9 * s), height, depth);
        glVertex3f(5.6f, height, depth);
    }
    glEnd();
    // The cap at x = 5.6; descending samples make it face +x.
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(1.0f, 0.0f, 0.0f);
    glVertex3f(5.6f, 0.9f, 0.0f);
    for (int step = samplesPerRing; step >= 0; --step) {
        int k = (step + samplesPerRing - 1) % samplesPerRing;
        double s = ringSin[k];
        double c = ringCos[k];
        glVertex3f(5.6f, static_cast<float>((s + 1.0) * 0.9), static_cast<float>(0.9 * c));
    }
    glEnd();
}
