// Views over packed pixels and the copy out of a view.
#include "encode/image_view.h"

#include <cstring>

// Describes pixels by a start, a signed stride and a size, so that one copy loop serves both row
// orders. readBackView takes packedView's result and changes only the start and the stride's sign;
// packedPixels reads through row and returns a buffer of its own. A view points into the caller's
// pixels, which must outlive it.
ImageView packedView(const unsigned char *pixels, int width, int height, int channels) {
    return {pixels, width, height, channels,
            static_cast<std::ptrdiff_t>(width) * static_cast<std::ptrdiff_t>(channels)};
}

ImageView readBackView(const unsigned char *pixels, int width, int height, int channels,
                       bool rowsFromTop) {
    ImageView view = packedView(pixels, width, height, channels);
    if (!rowsFromTop && height > 0) {
        // The start moves while stride is still positive: 3 rows of 2 RGBA pixels move it 16
        // bytes, then stride becomes -8 and row(2) is the buffer's first byte.
        view.data += static_cast<std::ptrdiff_t>(height - 1) * view.stride;
        view.stride = -view.stride;
    }
    return view;
}

std::vector<unsigned char> packedPixels(const ImageView &view, int channels) {
    std::size_t width = static_cast<std::size_t>(view.width);
    std::size_t step = static_cast<std::size_t>(channels);
    std::vector<unsigned char> pixels(width * static_cast<std::size_t>(view.height) * step);
    for (int y = 0; y < view.height; ++y) {
        const unsigned char *from = view.row(y);
        unsigned char *to = &pixels[static_cast<std::size_t>(y) * width * step];
        if (channels == view.channels) {
            std::memcpy(to, from, width * step);
            continue;
        }
        // Needs channels below view.channels, or the copy would run into the next pixel.
        for (std::size_t x = 0; x < width; ++x) {
            std::memcpy(&to[x * step], &from[x * static_cast<std::size_t>(view.channels)], step);
        }
    }
    return pixels;
}
