// make-icon: one square application icon from a large capture of the logo on
// a transparent background (logo-capture --background transparent). Run at
// build time by cmake/LogoIcons.cmake, once per hicolor size. Trims the picture
// to the logo, takes a part of it, scales it down with its proportions kept
// and centres it on a transparent square.
//
// usage: make-icon INPUT.png SIZE OUTPUT.png [LEFT TOP RIGHT BOTTOM]
// The optional part is given in fractions of the logo's bounding box.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/png_files.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> premultiplied;  // r, g, b, a per pixel, 0 to 1; colours times alpha
};

struct Box {
    double left, top, right, bottom;  // pixel edges, right and bottom exclusive
};

// Where pixel (x, y) of a picture width pixels wide starts, four values a pixel.
size_t pixelStart(int width, int x, int y) {
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
}

bool fail(const std::string &message) {
    std::fprintf(stderr, "make-icon: %s\n", message.c_str());
    return false;
}

bool readPicture(const char *path, Picture &picture) {
    std::vector<unsigned char> rgba;
    std::string error;
    if (!readPng(path, 4, picture.width, picture.height, rgba, error)) {
        return fail(error);
    }
    picture.premultiplied.resize(rgba.size());
    for (size_t pixel = 0; pixel < rgba.size(); pixel += 4) {
        // PNG keeps straight alpha; averaging needs colours times coverage.
        const unsigned char *in = &rgba[pixel];
        float alpha = static_cast<float>(in[3]) / 255.0f;
        for (int channel = 0; channel < 3; ++channel) {
            picture.premultiplied[pixel + static_cast<size_t>(channel)] =
                static_cast<float>(in[channel]) / 255.0f * alpha;
        }
        picture.premultiplied[pixel + 3] = alpha;
    }
    return true;
}

// The smallest box holding every pixel with some coverage.
bool coveredBox(const Picture &picture, Box &box) {
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.premultiplied[pixelStart(picture.width, x, y) + 3] > 0.0f) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return fail("the picture shows no logo");
    }
    box = {static_cast<double>(left), static_cast<double>(top), static_cast<double>(right + 1),
           static_cast<double>(bottom + 1)};
    return true;
}

// Mean of the source over the rectangle [x0, x1) x [y0, y1), pixels weighted by
// how much of them the rectangle covers: an area average, so that a large
// capture scaled far down keeps smooth edges instead of aliasing.
void areaMean(const Picture &picture, double x0, double y0, double x1, double y1, float *out) {
    double sum[4] = {0, 0, 0, 0};
    double weightSum = 0;
    for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y) {
        double wy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
        for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
            double weight = wy * (std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x)));
            weightSum += weight;
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
                continue;  // outside the picture: transparent
            }
            const float *in = &picture.premultiplied[pixelStart(picture.width, x, y)];
            for (int channel = 0; channel < 4; ++channel) {
                sum[channel] += weight * static_cast<double>(in[channel]);
            }
        }
    }
    for (int channel = 0; channel < 4; ++channel) {
        out[channel] = weightSum > 0 ? static_cast<float>(sum[channel] / weightSum) : 0.0f;
    }
}

// The part, scaled to fit the square less a margin of 1/16 a side, centred.
std::vector<unsigned char> renderIcon(const Picture &picture, const Box &part, int size) {
    int margin = std::max(1, size / 16);
    double inner = size - 2 * margin;
    double scale = inner / std::max(part.right - part.left, part.bottom - part.top);
    double width = (part.right - part.left) * scale;
    double height = (part.bottom - part.top) * scale;
    double originX = (size - width) / 2, originY = (size - height) / 2;
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The output pixel's square, clipped to the scaled part, in source pixels.
            double ox0 = std::max(static_cast<double>(x), originX);
            double ox1 = std::min(x + 1.0, originX + width);
            double oy0 = std::max(static_cast<double>(y), originY);
            double oy1 = std::min(y + 1.0, originY + height);
            if (ox1 <= ox0 || oy1 <= oy0) {
                continue;
            }
            float mean[4];
            areaMean(picture, part.left + (ox0 - originX) / scale,
                     part.top + (oy0 - originY) / scale, part.left + (ox1 - originX) / scale,
                     part.top + (oy1 - originY) / scale, mean);
            // A pixel only partly inside the part is that much less covered.
            double inside = (ox1 - ox0) * (oy1 - oy0);
            float alpha = mean[3] * static_cast<float>(inside);
            unsigned char *out = &rgba[pixelStart(size, x, y)];
            if (alpha <= 0.0f) {
                continue;
            }
            for (int channel = 0; channel < 3; ++channel) {
                float colour = std::min(1.0f, mean[channel] / mean[3]);
                out[channel] = static_cast<unsigned char>(std::lround(colour * 255.0f));
            }
            out[3] = static_cast<unsigned char>(std::lround(std::min(1.0f, alpha) * 255.0f));
        }
    }
    return rgba;
}

// Written whole under a temporary name and renamed, so a failed run leaves
// no partial icon and an earlier icon as it was; the bytes repeat.
bool writeIcon(const std::string &path, int size, const std::vector<unsigned char> &rgba) {
    std::string error;
    return writePng(path, size, size, 4, rgba, error) || fail(error);
}

bool parseFraction(const char *text, double &value) {
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0.0 && value <= 1.0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4 && argc != 8) {
        fail("usage: make-icon INPUT.png SIZE OUTPUT.png [LEFT TOP RIGHT BOTTOM]");
        return 2;
    }
    int size = std::atoi(argv[2]);
    if (size < 8 || size > 1024) {
        fail(std::string("SIZE must be from 8 to 1024, not '") + argv[2] + "'");
        return 2;
    }
    double fractions[4] = {0, 0, 1, 1};
    for (int index = 0; argc == 8 && index < 4; ++index) {
        if (!parseFraction(argv[4 + index], fractions[index])) {
            fail(std::string("a part's edge is a fraction from 0 to 1, not '") + argv[4 + index] +
                 "'");
            return 2;
        }
    }
    if (fractions[2] <= fractions[0] || fractions[3] <= fractions[1]) {
        fail("the part's right and bottom edges must lie beyond its left and top");
        return 2;
    }
    Picture picture;
    Box logo;
    if (!readPicture(argv[1], picture) || !coveredBox(picture, logo)) {
        return 1;
    }
    double width = logo.right - logo.left, height = logo.bottom - logo.top;
    Box part = {logo.left + fractions[0] * width, logo.top + fractions[1] * height,
                logo.left + fractions[2] * width, logo.top + fractions[3] * height};
    return writeIcon(argv[3], size, renderIcon(picture, part, size)) ? 0 : 1;
}
