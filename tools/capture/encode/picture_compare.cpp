// Pixel by pixel against the reference's range; the range's 3x3
// neighbourhood says whether a pixel off lies on an edge or inside a shape.
#include "encode/picture_compare.h"

#include <cstddef>

namespace {

// The largest span of any channel over the 3x3 neighbourhood of (x, y), from
// the lowest low to the highest high, clipped at the picture's border.
int neighbourhoodSpan(const std::vector<unsigned char> &low, const std::vector<unsigned char> &high,
                      int width, int height, int x, int y) {
    int span = 0;
    for (int channel = 0; channel < 3; ++channel) {
        // Both start at the far end of the range, so the first pixel read replaces them; (x, y)
        // itself is in the picture, so one is read.
        int least = 255;
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx;
                int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                    continue;
                }
                std::size_t at = (static_cast<std::size_t>(ny) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(nx)) *
                                     3 +
                                 static_cast<std::size_t>(channel);
                least = low[at] < least ? low[at] : least;
                most = high[at] > most ? high[at] : most;
            }
        }
        // The two ends may come from different pixels: a low of 40 here and a high of 60 beside it
        // span 20, an edge, even where each pixel's own range is narrow.
        span = most - least > span ? most - least : span;
    }
    return span;
}

}  // namespace

int levelsOutside(const std::vector<unsigned char> &actual, const std::vector<unsigned char> &low,
                  const std::vector<unsigned char> &high, std::size_t pixel) {
    int largest = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        std::size_t at = pixel * 3 + channel;
        // Inside the range neither difference is positive and largest keeps its value. For a range
        // of 100 to 120, a value of 90 gives 10 and -30, so 10 outside; 125 gives -25 and 5, so 5.
        int below = int{low[at]} - int{actual[at]};
        int above = int{actual[at]} - int{high[at]};
        int outside = below > above ? below : above;
        largest = outside > largest ? outside : largest;
    }
    return largest;
}

PictureDifference comparePictures(const std::vector<unsigned char> &actual,
                                  const std::vector<unsigned char> &low,
                                  const std::vector<unsigned char> &high, int width, int height,
                                  std::vector<unsigned char> *verdicts) {
    PictureDifference result;
    result.pixels = long{width} * long{height};
    if (verdicts != nullptr) {
        // Overwrites whatever the caller's vector held, so the loop writes only the pixels that
        // are off.
        verdicts->assign(static_cast<std::size_t>(result.pixels), pixelWithin);
    }
    // The box starts inside out, so the first pixel off sets all four sides. With none off it
    // stays that way, right at -1.
    result.left = width;
    result.top = height;
    result.right = -1;
    result.bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t pixel = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x);
            int outside = levelsOutside(actual, low, high, pixel);
            // Comes before the tolerance test, so a picture with no pixel off still reports its
            // largest deviation. Among equals the first in row order is kept.
            if (outside > result.largest) {
                result.largest = outside;
                result.largestX = x;
                result.largestY = y;
                result.largestOnEdge =
                    neighbourhoodSpan(low, high, width, height, x, y) > checkEdgeLevels;
            }
            // Exactly checkChannelLevels still passes: 8 levels outside is within, 9 is off.
            if (outside <= checkChannelLevels) {
                continue;
            }
            // The neighbourhood is read only for pixels off or a new largest, which spares the
            // rest nine lookups a channel.
            bool onEdge = neighbourhoodSpan(low, high, width, height, x, y) > checkEdgeLevels;
            (onEdge ? result.offOnEdges : result.offInside) += 1;
            result.left = x < result.left ? x : result.left;
            result.right = x > result.right ? x : result.right;
            result.top = y < result.top ? y : result.top;
            result.bottom = y > result.bottom ? y : result.bottom;
            if (verdicts != nullptr) {
                (*verdicts)[pixel] = onEdge ? pixelOffOnEdge : pixelOffInside;
            }
        }
    }
    // Edge and inside pixels count alike here: 5 on edges and 3 inside still match, one more does
    // not.
    result.matches = result.offInside + result.offOnEdges <= checkMostOffPixels;
    return result;
}
