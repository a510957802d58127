// The swept tube: a mesh of rings of eight samples each, the sweep that fills
// its vertices from a flat centreline, the normals, and the cross-section tables
// that the straight strokes of the G and the L share with the tubes.
#pragma once

template <int rings>
struct TubeMesh {
    float vertex[rings][8][3];
    float normal[rings][8][3];
};

// Cosine and unclamped sine of the eight sample angles, written by the bowl's
// sweep and read by the straight strokes.
extern float ringCos[8];
extern float ringSin[8];

// Fills vertex[0..ringCount-1] from the centreline (x, y) and one half-width per
// ring. Ring neighbours are taken modulo wrapCount. When cosOut and sinOut are
// given, every ring writes the sample cosines and the unclamped sines to them.
void sweepTube(float vertex[][8][3], const float x[], const float y[], const float halfWidth[],
               int ringCount, int wrapCount, float zLimit, float cosOut[8] = nullptr,
               float sinOut[8] = nullptr);

// Fills normal[0..ringCount-1] from the swept vertices; not of unit length.
void computeTubeNormals(float normal[][8][3], const float vertex[][8][3], int ringCount,
                        int wrapCount);

// Emits one ring's pair of a strip k: sample (k + 1) mod 8, then sample k, each
// vertex preceded by its own normal, with lift added to both vertices' y. This
// order puts the outer side of every quad counter-clockwise.
void emitRingPair(const float vertex[][8][3], const float normal[][8][3], int ring, int k,
                  double lift = 0.0);
