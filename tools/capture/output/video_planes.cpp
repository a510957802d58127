// RGB to BT.709 Y'CbCr in 16-bit fixed point: Y' spans 16 to 235 and Cb, Cr
// 16 to 240 around 128. Chroma is taken from the mean of each two by two
// block's RGB, so a sharp coloured edge on black keeps its hue.
#include "output/video_planes.h"

#include <algorithm>

namespace {

unsigned char clampLevel(int value) {
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

// The coefficients times 65536: 219/255 and 224/255 of BT.709's Kr, Kg, Kb
// weighted sums; 8421376 is 128.5 times 65536, the chroma's centre and the
// rounding, which keeps the sums positive for the division.
unsigned char luma(int r, int g, int b) {
    return clampLevel((11966 * r + 40254 * g + 4064 * b + 32768) / 65536 + 16);
}

unsigned char blueDifference(int r, int g, int b) {
    return clampLevel((-6596 * r - 22189 * g + 28785 * b + 8421376) / 65536);
}

unsigned char redDifference(int r, int g, int b) {
    return clampLevel((28785 * r - 26145 * g - 2639 * b + 8421376) / 65536);
}

// The pixel at (x, y) of the planes, the frame's edge repeated beyond it.
const unsigned char *pixelAt(const ImageView &image, int x, int y) {
    int column = std::min(x, image.width - 1);
    int row = std::min(y, image.height - 1);
    return image.row(row) + 4 * static_cast<std::size_t>(column);
}

}  // namespace

PlaneSize planeSizeFor(int width, int height, bool evenOnly) {
    PlaneSize size{width, height};
    if (evenOnly) {
        size.width += width % 2;
        size.height += height % 2;
    }
    return size;
}

void convertToPlanes(const Frame &frame, const PlaneSize &size,
                     std::vector<unsigned char> &planes) {
    planes.resize(size.bytes());
    ImageView image = frame.view();
    unsigned char *lumaPlane = planes.data();
    for (int y = 0; y < size.height; ++y) {
        unsigned char *out =
            lumaPlane + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width);
        for (int x = 0; x < size.width; ++x) {
            const unsigned char *p = pixelAt(image, x, y);
            out[x] = luma(p[0], p[1], p[2]);
        }
    }
    std::size_t chromaBytes = static_cast<std::size_t>(size.chromaWidth()) *
                              static_cast<std::size_t>(size.chromaHeight());
    unsigned char *blue =
        lumaPlane + static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    unsigned char *red = blue + chromaBytes;
    for (int y = 0; y < size.chromaHeight(); ++y) {
        for (int x = 0; x < size.chromaWidth(); ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const unsigned char *p = pixelAt(image, 2 * x + dx, 2 * y + dy);
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += p[c];
                    }
                }
            }
            int r = (sum[0] + 2) / 4;
            int g = (sum[1] + 2) / 4;
            int b = (sum[2] + 2) / 4;
            std::size_t at =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(size.chromaWidth()) +
                static_cast<std::size_t>(x);
            blue[at] = blueDifference(r, g, b);
            red[at] = redDifference(r, g, b);
        }
    }
}
