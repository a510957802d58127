// GIF frames are encoded by giflib into memory on the pipeline's workers, each
// as a one-frame stream of which only the frame's own blocks are kept; the
// frame pipeline's writer appends them after the stream's start in order. A pixel maps to the
// nearest palette colour; a pixel whose colour index is the one already shown is written as the
// transparent index, which viewers leave as it was, so a frame shows exactly its mapped colours
// while LZW meets long runs. Frames that keep their alpha are written whole instead, cleared before
// the next frame, with the transparent index where the alpha is below one half. The effort sets
// how many codings of a frame are tried, the shortest kept; the highest add the LZW coder of
// lzw_coder, which keeps its code table when full, as giflib's cannot.
#include "encode/gif_encoder.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lzw_coder.h"
#include "rectangle.h"

namespace {

// The scene is one hue over black: 31 colours, fitted to it, stay closer to
// every frame than a palette of 256 fitted to each frame by median cut on 15-bit
// colour did (docs/performance.md has the figures), and with the transparent
// entry they make a 32-entry table with 5-bit codes.
const int flightColours = 31;

int appendBytes(GifFileType *gif, const GifByteType *data, int length) {
    auto *bytes = static_cast<std::vector<unsigned char> *>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

std::string gifError(int code) {
    const char *text = GifErrorString(code);
    return text != nullptr ? text : "giflib error " + std::to_string(code);
}

// A giflib stream into bytes with the flight's screen and palette; mark is
// the length of that prefix, which the caller drops.
GifFileType *openMemoryGif(std::vector<unsigned char> &bytes, int width, int height,
                           const GifPalette &palette, std::size_t &mark, std::string &error) {
    int code = 0;
    GifFileType *gif = EGifOpen(&bytes, appendBytes, &code);
    if (gif == nullptr) {
        error = "cannot encode a GIF frame: " + gifError(code);
        return nullptr;
    }
    EGifSetGifVersion(gif, true);
    ColorMapObject *map = GifMakeMapObject(1 << palette.bits, nullptr);
    if (map == nullptr) {
        EGifCloseFile(gif, &code);
        error = "not enough memory to encode a GIF frame";
        return nullptr;
    }
    for (int i = 0; i < map->ColorCount; ++i) {
        map->Colors[i] = {palette.rgb[i][0], palette.rgb[i][1], palette.rgb[i][2]};
    }
    bool ok = EGifPutScreenDesc(gif, width, height, palette.bits, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok) {
        error = "cannot encode a GIF frame: " + gifError(gif->Error);
        EGifCloseFile(gif, &code);
        return nullptr;
    }
    mark = bytes.size();
    return gif;
}

// Nearest palette colours of the colours met so far: open addressing on the
// 24-bit colour, sized for far more distinct colours than a frame has.
class ColourMap {
public:
    explicit ColourMap(const GifPalette &fitted)
        : palette(fitted), keys(1 << 16, empty), values(1 << 16) {}

    unsigned char indexOf(const unsigned char *pixel) {
        std::uint32_t key = static_cast<std::uint32_t>(pixel[0]) << 16 |
                            static_cast<std::uint32_t>(pixel[1]) << 8 | pixel[2];
        if (key == lastKey) {
            return lastValue;
        }
        std::size_t slot = (key * 2654435761u) >> 16 & (keys.size() - 1);
        while (keys[slot] != key && keys[slot] != empty) {
            slot = (slot + 1) & (keys.size() - 1);
        }
        if (keys[slot] == empty) {
            if (++used * 2 > keys.size()) {
                grow();
                return indexOf(pixel);
            }
            keys[slot] = key;
            values[slot] = nearest(pixel);
        }
        lastKey = key;
        lastValue = values[slot];
        return lastValue;
    }

private:
    static constexpr std::uint32_t empty = 0xffffffffu;

    unsigned char nearest(const unsigned char *pixel) const {
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 0; i < palette.colours; ++i) {
            int dr = pixel[0] - palette.rgb[i][0];
            int dg = pixel[1] - palette.rgb[i][1];
            int db = pixel[2] - palette.rgb[i][2];
            int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return static_cast<unsigned char>(best);
    }

    void grow() {
        std::vector<std::uint32_t> oldKeys(keys.size() * 2, empty);
        std::vector<unsigned char> oldValues(values.size() * 2);
        oldKeys.swap(keys);
        oldValues.swap(values);
        used = 0;
        for (std::size_t i = 0; i < oldKeys.size(); ++i) {
            if (oldKeys[i] != empty) {
                std::size_t slot = (oldKeys[i] * 2654435761u) >> 16 & (keys.size() - 1);
                while (keys[slot] != empty) {
                    slot = (slot + 1) & (keys.size() - 1);
                }
                keys[slot] = oldKeys[i];
                values[slot] = oldValues[i];
                ++used;
            }
        }
        lastKey = empty;
    }

    const GifPalette &palette;
    std::vector<std::uint32_t> keys;
    std::vector<unsigned char> values;
    std::size_t used = 0;
    std::uint32_t lastKey = empty;
    unsigned char lastValue = 0;
};

// With --dither, the colour looked up for a pixel is moved by an 8x8 Bayer
// matrix's threshold, up to 4 levels either way, about half the palette's
// step along the scene's one hue: a smooth shading falls between two
// neighbouring colours in a fine, fixed pattern instead of bands. The offset
// depends on the position only, so a pixel that keeps its colour keeps its
// index and stays transparent; black stays black, so the background keeps
// its long runs.
int ditherOffset(int x, int y) {
    int threshold = 0;  // 0 to 63
    for (int bit = 0; bit < 3; ++bit) {
        int column = (x >> bit) & 1;
        int row = (y >> bit) & 1;
        threshold |= ((column ^ row) << (5 - 2 * bit)) | (row << (4 - 2 * bit));
    }
    return (2 * threshold - 63) * 8 / 128;
}

// The colour to look up for pixel: itself, or moved by offset where it is not black.
const unsigned char *dithered(const unsigned char *pixel, int offset, unsigned char *moved) {
    if (offset == 0 || (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0)) {
        return pixel;
    }
    for (int c = 0; c < 3; ++c) {
        moved[c] = static_cast<unsigned char>(std::clamp(pixel[c] + offset, 0, 255));
    }
    return moved;
}

// A frame's palette indices over the rectangle that changed since the frame
// before: clear has the transparent index where a pixel shows what it showed
// already, plain the pixel's own index everywhere; both show the same.
struct MappedFrame {
    Rectangle changed;
    std::vector<unsigned char> clear;
    std::vector<unsigned char> plain;
};

// The indices of the whole frame, and the rectangle that changed since
// previous (all of it without a previous frame).
MappedFrame mapFrame(const ImageView &frame, const ImageView *previous, bool alpha,
                     ColourMap &colours, unsigned char transparentIndex, bool dither) {
    int width = frame.width;
    std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(frame.height);
    std::vector<unsigned char> clear(pixels);
    std::vector<unsigned char> plain(pixels);
    int left = width;
    int right = -1;
    int top = frame.height;
    int bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
        const unsigned char *row = frame.row(y);
        const unsigned char *before = previous != nullptr ? previous->row(y) : nullptr;
        std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            std::size_t at = 4 * static_cast<std::size_t>(x);
            const unsigned char *pixel = row + at;
            std::size_t cell = first + static_cast<std::size_t>(x);
            if (alpha && pixel[3] < 128) {
                clear[cell] = plain[cell] = transparentIndex;
                continue;
            }
            int offset = dither ? ditherOffset(x, y) : 0;
            unsigned char moved[3];
            unsigned char index = colours.indexOf(dithered(pixel, offset, moved));
            bool same = before != nullptr &&
                        (std::memcmp(before + at, pixel, 3) == 0 ||
                         colours.indexOf(dithered(before + at, offset, moved)) == index);
            plain[cell] = index;
            clear[cell] = same ? transparentIndex : index;
            if (!same) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    MappedFrame mapped;
    if (previous == nullptr) {
        mapped.changed = {0, 0, width, frame.height};
    } else if (right >= 0) {
        mapped.changed = {left, top, right - left + 1, bottom - top + 1};
    } else {
        // Nothing changed: one transparent pixel, since a GIF frame is never empty.
        mapped.changed = {0, 0, 1, 1};
    }
    const Rectangle &r = mapped.changed;
    for (const auto &[all, cut] :
         {std::make_pair(&clear, &mapped.clear), std::make_pair(&plain, &mapped.plain)}) {
        cut->resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
        for (int y = 0; y < r.height; ++y) {
            std::memcpy(
                &(*cut)[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width)],
                &(*all)[static_cast<std::size_t>(r.top + y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(r.left)],
                static_cast<std::size_t>(r.width));
        }
    }
    if (right < 0 && previous != nullptr) {
        mapped.plain = mapped.clear;  // the one pixel must stay transparent
    }
    return mapped;
}

// The palette is fitted to at most about this many pixels of each sample: a
// regular grid over a large frame holds the same colours in the same
// proportions, and the quantiser's time grows with the pixels it is given
// (seconds for five 3840x2160 frames, a tenth of that on the grid).
const long palettePixels = 1L << 17;

// The spacing of the grid: every pixel up to palettePixels, else every
// stride-th pixel of every stride-th row.
int sampleStride(const ImageView &sample) {
    long pixels = static_cast<long>(sample.width) * static_cast<long>(sample.height);
    int stride = 1;
    while (pixels / (static_cast<long>(stride) * stride) > palettePixels) {
        ++stride;
    }
    return stride;
}

// The grid's pixels as RGBA in the order they are stored, opaque: the palette
// is for colours, and transparency has its own index. The grid counts its rows
// from the first one stored (the bottom one of a view with a negative stride),
// so it takes the same stored rows whichever way up the view shows them, and
// a frame read back gives the same palette either way.
std::vector<unsigned char> opaqueGrid(const ImageView &sample, int stride, int width, int height) {
    std::vector<unsigned char> grid(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height) * 4);
    unsigned char *out = grid.data();
    for (int y = 0; y < height; ++y) {
        int stored = y * stride;
        const unsigned char *row =
            sample.row(sample.stride < 0 ? sample.height - 1 - stored : stored);
        for (int x = 0; x < width; ++x, out += 4) {
            std::memcpy(out, row + 4 * static_cast<std::size_t>(x * stride), 3);
            out[3] = 255;
        }
    }
    return grid;
}

}  // namespace

bool fitGifPalette(const std::vector<ImageView> &samples, GifPalette &palette, std::string &error) {
    liq_attr *attributes = liq_attr_create();
    liq_histogram *histogram = attributes == nullptr ? nullptr : liq_histogram_create(attributes);
    bool ok = histogram != nullptr && liq_set_max_colors(attributes, flightColours) == LIQ_OK &&
              liq_set_speed(attributes, 1) == LIQ_OK;
    std::vector<unsigned char> opaque;
    for (const ImageView &sample : samples) {
        if (!ok) {
            break;
        }
        int stride = sampleStride(sample);
        int width = (sample.width + stride - 1) / stride;
        int height = (sample.height + stride - 1) / stride;
        opaque = opaqueGrid(sample, stride, width, height);
        liq_image *image = liq_image_create_rgba(attributes, opaque.data(), width, height, 0.0);
        ok = image != nullptr && liq_histogram_add_image(histogram, attributes, image) == LIQ_OK;
        if (image != nullptr) {
            liq_image_destroy(image);
        }
    }
    liq_result *result = nullptr;
    ok = ok && liq_histogram_quantize(histogram, attributes, &result) == LIQ_OK;
    if (ok) {
        const liq_palette *fitted = liq_get_palette(result);
        palette = GifPalette();
        palette.colours = static_cast<int>(std::min(fitted->count, 255u));
        while ((1 << palette.bits) < palette.colours + 1) {
            ++palette.bits;
        }
        for (int i = 0; i < palette.colours; ++i) {
            palette.rgb[i][0] = fitted->entries[i].r;
            palette.rgb[i][1] = fitted->entries[i].g;
            palette.rgb[i][2] = fitted->entries[i].b;
        }
        liq_result_destroy(result);
    }
    if (histogram != nullptr) {
        liq_histogram_destroy(histogram);
    }
    if (attributes != nullptr) {
        liq_attr_destroy(attributes);
    }
    if (!ok) {
        error = "cannot choose the colours of the GIF";
    }
    return ok;
}

bool encodeGifStart(int width, int height, const GifPalette &palette, int plays,
                    std::vector<unsigned char> &bytes, std::string &reason) {
    std::size_t mark = 0;
    GifFileType *gif = openMemoryGif(bytes, width, height, palette, mark, reason);
    if (gif == nullptr) {
        return false;
    }
    // The NETSCAPE2.0 block counts the plays after the first, 0 for ever;
    // without it, viewers play the animation once.
    static const char application[] = "NETSCAPE2.0";
    int repeats = plays == 0 ? 0 : plays - 1;
    const unsigned char loop[] = {1, static_cast<unsigned char>(repeats & 0xff),
                                  static_cast<unsigned char>(repeats >> 8)};
    bool ok = plays == 1 || (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                             EGifPutExtensionBlock(gif, 11, application) == GIF_OK &&
                             EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
                             EGifPutExtensionTrailer(gif) == GIF_OK);
    std::size_t end = bytes.size();
    if (!ok) {
        reason = gifError(gif->Error);
    }
    int code = 0;
    EGifCloseFile(gif, &code);
    bytes.resize(end);
    return ok;
}

namespace {

// What every coding of one frame shares: the canvas, the palette, the
// rectangle the indices cover and the frame's delay and alpha.
struct FrameBlocks {
    const ImageView &frame;
    const GifPalette &colours;
    const Rectangle &changed;
    GifFrameInfo info;
};

// One coding of a frame's indices.
struct IndexCoding {
    const std::vector<unsigned char> *indices;
    bool transparency;  // with the palette's transparent index for unchanged pixels
    bool keptTable;     // coded by appendKeptTableCodes rather than giflib
};

// One frame's blocks (graphics control, image descriptor, LZW data) in one
// coding. A frame that grows past limit bytes is abandoned half-way
// (abandoned set, bytes meaningless): the stream only grows, so it could
// never have come out within limit.
bool encodeIndices(const FrameBlocks &shared, const IndexCoding &coding, std::size_t limit,
                   bool &abandoned, std::vector<unsigned char> &bytes, std::string &error) {
    const ImageView &frame = shared.frame;
    const GifPalette &colours = shared.colours;
    const Rectangle &changed = shared.changed;
    const std::vector<unsigned char> &indices = *coding.indices;
    bool alpha = shared.info.keepAlpha;
    bool transparency = coding.transparency;
    bool keptTable = coding.keptTable;
    int delay = shared.info.delay;
    abandoned = false;
    bytes.clear();
    std::size_t mark = 0;
    GifFileType *gif = openMemoryGif(bytes, frame.width, frame.height, colours, mark, error);
    if (gif == nullptr) {
        return false;
    }
    GraphicsControlBlock control = {};
    control.DisposalMode = alpha ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.DelayTime = delay;
    control.TransparentColor = transparency ? colours.transparent() : NO_TRANSPARENT_COLOR;
    GifByteType controlBytes[4];
    EGifGCBToExtension(&control, controlBytes);
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, controlBytes) == GIF_OK &&
              EGifPutImageDesc(gif, changed.left, changed.top, changed.width, changed.height, false,
                               nullptr) == GIF_OK;
    if (ok && keptTable) {
        // giflib has written the code size as the descriptor's last byte.
        appendKeptTableCodes(indices, bytes.back(), bytes);
        abandoned = bytes.size() - mark > limit;
    }
    for (int y = 0; ok && !keptTable && y < changed.height; ++y) {
        if (bytes.size() - mark > limit) {
            abandoned = true;
            break;
        }
        ok = EGifPutLine(
                 gif,
                 const_cast<GifPixelType *>(&indices[static_cast<std::size_t>(y) *
                                                     static_cast<std::size_t>(changed.width)]),
                 changed.width) == GIF_OK;
    }
    std::size_t end = bytes.size();
    if (!ok) {
        error = "cannot encode a GIF frame: " + gifError(gif->Error);
    }
    int code = 0;
    EGifCloseFile(gif, &code);
    bytes.resize(end);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(mark));
    return ok;
}

}  // namespace

bool encodeGifFrame(const ImageView &frame, const ImageView *previous, const GifFrameInfo &info,
                    const GifCoding &coding, const GifPalette &palette,
                    std::vector<unsigned char> &bytes, std::string &error) {
    bool keepAlpha = info.keepAlpha;
    int effort = coding.effort;
    ColourMap nearest(palette);
    // Frames with alpha are shown whole over a cleared canvas, so each stands alone.
    const ImageView *before = keepAlpha ? nullptr : previous;
    MappedFrame mapped = mapFrame(frame, before, keepAlpha, nearest,
                                  static_cast<unsigned char>(palette.transparent()), coding.dither);
    bool holes = before != nullptr || keepAlpha;
    // The codings tried, the shortest kept. Unchanged pixels may as well
    // repeat their own index, which shows the same: where the runs of colour
    // code shorter than the holes, as where a turning piece covers most of its
    // rectangle, that frame is smaller so. Of the flight's frames nearly all
    // come out smaller so at the large sizes, which is why that coding is
    // tried first, and alone at effort 0: each later one stops being coded as
    // soon as it grows past the shortest so far. From effort 5 on, each is
    // also coded with the LZW table kept once full.
    IndexCoding codings[4] = {{&mapped.clear, holes, false}};
    std::size_t giflibCodings = 1;
    if (before != nullptr && mapped.plain != mapped.clear) {
        codings[0] = {&mapped.plain, false, false};
        codings[1] = {&mapped.clear, true, false};
        giflibCodings = effort >= 1 ? 2 : 1;
    }
    std::size_t count = giflibCodings;
    for (std::size_t i = 0; effort >= 5 && i < giflibCodings; ++i) {
        codings[count] = codings[i];
        codings[count++].keptTable = true;
    }
    FrameBlocks shared = {frame, palette, mapped.changed, info};
    std::vector<unsigned char> candidate;
    for (std::size_t i = 0; i < count; ++i) {
        bool abandoned = false;
        std::vector<unsigned char> &into = i == 0 ? bytes : candidate;
        if (!encodeIndices(shared, codings[i], i == 0 ? SIZE_MAX : bytes.size(), abandoned, into,
                           error)) {
            return false;
        }
        if (i > 0 && !abandoned && candidate.size() <= bytes.size()) {
            bytes.swap(candidate);
        }
    }
    return true;
}
