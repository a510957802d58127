// Counts the pixels off per piece and names the piece with most.
#include "cli/check_pieces.h"

#include <cstddef>
#include <iterator>

#include "encode/picture_compare.h"

namespace {

// Turns a map of per-pixel verdicts and a matching map of piece numbers into the name of the piece
// with the most pixels off. A piece's number is its place in this list plus one, since 0 means no
// piece: 1 is the swoosh and 7 the L. Reordering the list therefore changes what the numbers in
// the map are called.
const char *const pieceNames[] = {"the swoosh", "the O", "the p", "the e",
                                  "the n",      "the G", "the L"};
const std::size_t pieceCount = std::size(pieceNames);

// The piece at (x, y), or where it shows none the first one around it.
unsigned char pieceAtOrBeside(const std::vector<unsigned char> &pieces, int width, int height,
                              int x, int y) {
    auto at = [&](int px, int py) {
        return pieces[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(px)];
    };
    if (at(x, y) != 0) {
        return at(x, y);
    }
    // Neighbours are taken row by row from y - 1, left to right, so where several pieces lie
    // around a bare pixel the first in that order gets it. Those beyond the picture's border are
    // skipped.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx;
            int ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < width && ny < height && at(nx, ny) != 0) {
                return at(nx, ny);
            }
        }
    }
    return 0;
}

}  // namespace

std::string mostOffPiece(const std::vector<unsigned char> &verdicts,
                         const std::vector<unsigned char> &pieces, int width, int height) {
    long counts[pieceCount + 1] = {};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t pixel = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x);
            if (verdicts[pixel] == pixelWithin) {
                continue;
            }
            unsigned char piece = pieceAtOrBeside(pieces, width, height, x, y);
            // A number above pieceCount has no slot in counts, so its pixel is left out.
            if (piece <= pieceCount) {
                counts[piece] += 1;
            }
        }
    }
    // Slot 0 holds off pixels with no piece within one pixel, and the strict comparison lets the
    // lower slot keep a tie: 5 in slot 0 and 5 in slot 3 give an empty name.
    std::size_t most = 0;
    for (std::size_t piece = 1; piece <= pieceCount; ++piece) {
        most = counts[piece] > counts[most] ? piece : most;
    }
    return most == 0 ? std::string() : pieceNames[most - 1];
}
