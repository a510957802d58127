// Pixel by pixel against the reference's 3x3 neighbourhood: the span of each
// channel around the pixel says whether it lies on an edge and how far a
// one-sample shift of that edge may move it.
#include "encode/picture_compare.h"

#include <cstddef>
#include <cstdlib>

namespace {

// The largest span of any channel over the 3x3 neighbourhood of (x, y),
// clipped at the picture's border.
int neighbourhoodSpan(const std::vector<unsigned char> &picture, int width, int height, int x,
                      int y) {
    int span = 0;
    for (int channel = 0; channel < 3; ++channel) {
        int low = 255;
        int high = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx;
                int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                    continue;
                }
                int value =
                    picture[(static_cast<std::size_t>(ny) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(nx)) *
                                3 +
                            static_cast<std::size_t>(channel)];
                low = value < low ? value : low;
                high = value > high ? value : high;
            }
        }
        span = high - low > span ? high - low : span;
    }
    return span;
}

}  // namespace

int largestChannelDifference(const std::vector<unsigned char> &actual,
                             const std::vector<unsigned char> &expected, std::size_t pixel) {
    int largest = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        int difference =
            std::abs(int{actual[pixel * 3 + channel]} - int{expected[pixel * 3 + channel]});
        largest = difference > largest ? difference : largest;
    }
    return largest;
}

PictureDifference comparePictures(const std::vector<unsigned char> &actual,
                                  const std::vector<unsigned char> &expected, int width, int height,
                                  int samples, std::vector<unsigned char> *verdicts) {
    PictureDifference result;
    result.pixels = long{width} * long{height};
    if (verdicts != nullptr) {
        verdicts->assign(static_cast<std::size_t>(result.pixels), pixelWithin);
    }
    int perPixel = samples < 1 ? 1 : samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t pixel = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x);
            int error = largestChannelDifference(actual, expected, pixel);
            result.largest = error > result.largest ? error : result.largest;
            if (error <= checkChannelLevels) {
                continue;
            }
            int span = neighbourhoodSpan(expected, width, height, x, y);
            bool onEdge = span > checkChannelLevels;
            if (onEdge && error <= checkChannelLevels + span / perPixel) {
                continue;
            }
            (onEdge ? result.offOnEdges : result.offInside) += 1;
            if (verdicts != nullptr) {
                (*verdicts)[pixel] = onEdge ? pixelOffOnEdge : pixelOffInside;
            }
        }
    }
    result.matches = result.offInside + result.offOnEdges <= checkMostOffPixels;
    return result;
}
