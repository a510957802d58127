// A picture in memory as the encoders read it: rows from the top, each
// `stride` bytes after the one above (negative for rows stored from the
// bottom, as GL reads them back), `channels` bytes a pixel. The view owns
// nothing. Used by the encoders, the frame pipeline and the read-backs.
#pragma once

#include <cstddef>
#include <vector>

struct ImageView {
    const unsigned char *data = nullptr;  // the top row
    int width = 0;
    int height = 0;
    int channels = 4;  // 3: RGB, 4: RGBA
    std::ptrdiff_t stride = 0;

    // Row y counted from the top, as image files store rows.
    const unsigned char *row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

// Tightly packed pixels, rows from the top.
ImageView packedView(const unsigned char *pixels, int width, int height, int channels);

// Tightly packed pixels as GL reads them back: rows from the bottom, or from
// the top where the picture was drawn upside down. The one place rows are
// turned over.
ImageView readBackView(const unsigned char *pixels, int width, int height, int channels,
                       bool rowsFromTop);

// The view's pixels, rows from the top, keeping the first `channels` channels
// of each (3 drops the alpha of an RGBA view).
std::vector<unsigned char> packedPixels(const ImageView &view, int channels);
