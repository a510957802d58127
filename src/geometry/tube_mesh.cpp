// Tube sweep and normals. All arithmetic is in double precision; every stored
// value is a single-precision float.
#include "geometry/tube_mesh.h"

#include <cmath>

#include "opengl.h"

// The sample angles use the single-precision pi, 3.1415927f.
double sampleAngle(int k) { return k * static_cast<double>(3.1415927f) * 0.25; }

// Each ring is a cross-section square to the line joining its two neighbours, so every centreline
// point must be filled in before the call. The half-width scales only the in-plane offset; depth
// depends on the sample angle and zLimit alone.
void sweepTube(float vertex[][samplesPerRing][3], const float x[], const float y[],
               const float halfWidth[], int ringCount, int wrapCount, float zLimit) {
    double limit = zLimit;
    for (int i = 0; i < ringCount; ++i) {
        int next = (i + 1) % wrapCount;
        // Adding wrapCount - 1 keeps the operand of % from going negative at ring 0, where i - 1
        // would give index -1.
        int prev = (i + wrapCount - 1) % wrapCount;
        double centreX = x[i];
        double centreY = y[i];
        double width = halfWidth[i];
        double dx = static_cast<double>(x[next]) - static_cast<double>(x[prev]);
        double dy = static_cast<double>(y[next]) - static_cast<double>(y[prev]);
        // This divides below, so a ring's two neighbours must not coincide.
        double len = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        // (a, -b) is the direction of travel turned to its right, scaled by the half-width.
        double a = static_cast<float>(dy / len * width);
        double b = dx / len * width;
        for (int k = 0; k < samplesPerRing; ++k) {
            double theta = sampleAngle(k);
            float c = static_cast<float>(std::cos(theta));
            double s = std::sin(theta);
            // With a limit of 0.6, samples 1, 2 and 3 (sines 0.707, 1, 0.707) all land at z 0.6
            // and form a flat face; with 0.8 only sample 2 is cut.
            double z = s < -limit ? -limit : (s > limit ? limit : s);
            vertex[i][k][0] = static_cast<float>(centreX + a * static_cast<double>(c));
            vertex[i][k][1] = static_cast<float>(centreY - b * static_cast<double>(c));
            vertex[i][k][2] = static_cast<float>(z);
        }
    }
}

// Crosses the differences between neighbours around the ring and along the tube, which smooths the
// shading; needs the whole sweep finished, since it reads adjacent rings.
void computeTubeNormals(float normal[][samplesPerRing][3], const float vertex[][samplesPerRing][3],
                        int ringCount, int wrapCount) {
    for (int i = 0; i < ringCount; ++i) {
        int next = (i + 1) % wrapCount;
        int prev = (i + wrapCount - 1) % wrapCount;
        for (int k = 0; k < samplesPerRing; ++k) {
            const float *following = vertex[i][(k + 1) % samplesPerRing];
            const float *preceding = vertex[i][(k + samplesPerRing - 1) % samplesPerRing];
            double u[3];
            double v[3];
            for (int axis = 0; axis < 3; ++axis) {
                u[axis] = static_cast<double>(vertex[next][k][axis]) -
                          static_cast<double>(vertex[prev][k][axis]);
                v[axis] =
                    static_cast<double>(preceding[axis]) - static_cast<double>(following[axis]);
            }
            // The order v cross u points outward: at ring 0 of the O, sample 0, v is (0, 0, -1.2)
            // and u runs along +y, giving +x.
            normal[i][k][0] = static_cast<float>(v[1] * u[2] - v[2] * u[1]);
            normal[i][k][1] = static_cast<float>(v[2] * u[0] - v[0] * u[2]);
            normal[i][k][2] = static_cast<float>(v[0] * u[1] - v[1] * u[0]);
        }
    }
}

void emitRingPair(const float vertex[][samplesPerRing][3], const float normal[][samplesPerRing][3],
                  int ring, int k, double lift) {
    // The modulo joins strip 7 back to sample 0, closing the tube's section.
    const int samples[2] = {(k + 1) % samplesPerRing, k};
    for (int sample : samples) {
        const float *n = normal[ring][sample];
        const float *v = vertex[ring][sample];
        glNormal3f(n[0], n[1], n[2]);
        // Only the position is lifted; the normal stays as computed for the unlifted ring.
        glVertex3f(v[0], static_cast<float>(static_cast<double>(v[1]) + lift), v[2]);
    }
}
