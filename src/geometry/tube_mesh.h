// The swept tube: a mesh of rings of samplesPerRing samples each, the sweep that
// fills its vertices from a flat centreline, and the normals. Used by every
// piece that is swept (O, swoosh, bowl, G) and by the bowl's cross-section tables.
#pragma once

// Samples on every ring of a tube; also the length of the cross-section tables
// and the number of quad strips a closed band of rings is drawn as.
constexpr int samplesPerRing = 8;

template <int rings>
struct TubeMesh {
    float vertex[rings][samplesPerRing][3];
    float normal[rings][samplesPerRing][3];
};

// The angle of sample k on every ring, in radians: k eighths of a turn, with the
// single-precision pi.
double sampleAngle(int k);

// Fills vertex[0..ringCount-1] from the centreline (x, y) and one half-width per
// ring. Ring neighbours are taken modulo wrapCount.
void sweepTube(float vertex[][samplesPerRing][3], const float x[], const float y[],
               const float halfWidth[], int ringCount, int wrapCount, float zLimit);

// Fills normal[0..ringCount-1] from the swept vertices; not of unit length.
void computeTubeNormals(float normal[][samplesPerRing][3], const float vertex[][samplesPerRing][3],
                        int ringCount, int wrapCount);

// Emits one ring's pair of a strip k: sample (k + 1) mod samplesPerRing, then
// sample k, each vertex preceded by its own normal, with lift added to both
// vertices' y. This order puts the outer side of every quad counter-clockwise.
void emitRingPair(const float vertex[][samplesPerRing][3], const float normal[][samplesPerRing][3],
                  int ring, int k, double lift = 0.0);
