// A linear congruential generator with a fixed start, so that every run shows
// the same scatters in the same order, and the scatter that consumes it.
#include "app/scatter.h"

std::uint32_t randomState = 1;
float pieceOffset[pieceCount][3];
float pieceAxis[pieceCount][3];
float pieceAngle[pieceCount];

int nextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7fffu);
}

int randomBelow(int n) { return nextRandom() % n; }

namespace {

// The first draw minus the second, drawn in that order.
float randomDifference(int n) {
    int first = randomBelow(n);
    int second = randomBelow(n);
    return static_cast<float>(first - second);
}

}  // namespace

void scatterPieces() {
    for (int piece = 0; piece < pieceCount; ++piece) {
        for (float &component : pieceOffset[piece]) {
            component = randomDifference(100);
        }
        for (float &component : pieceAxis[piece]) {
            component = randomDifference(100);
        }
        pieceAngle[piece] = randomDifference(3600);
    }
}
