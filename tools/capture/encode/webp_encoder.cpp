// The animated WebP container is made here piece by piece: RIFF, VP8X, ANIM,
// then one ANMF chunk a frame, and the RIFF length set at the end. libwebp's
// own animation encoder works through the frames one after another on one
// thread; encoding each frame by itself (WebPEncode) lets the workers take
// them side by side, and the frame rectangles and blending do what its
// sub-frame search would. Frame offsets in ANMF are even, so a changed
// rectangle starts on an even pixel.
#include "encode/webp_encoder.h"

#include <webp/encode.h>

#include <algorithm>
#include <cstring>

#include "rectangle.h"

namespace {

void putLittle(std::vector<unsigned char> &bytes, unsigned long value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i) & 0xff));
    }
}

void putChunkHeader(std::vector<unsigned char> &bytes, const char *fourcc, unsigned long size) {
    bytes.insert(bytes.end(), fourcc, fourcc + 4);
    putLittle(bytes, size, 4);
}

// The rectangle of pixels whose colour differs from previous, widened to an
// even left and top edge; the whole frame without a previous one.
Rectangle changedRectangle(const ImageView &frame, const ImageView *previous) {
    if (previous == nullptr) {
        return {0, 0, frame.width, frame.height};
    }
    int left = frame.width;
    int right = -1;
    int top = frame.height;
    int bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
        const unsigned char *row = frame.row(y);
        const unsigned char *before = previous->row(y);
        if (std::memcmp(row, before, static_cast<std::size_t>(frame.width) * 4) == 0) {
            continue;
        }
        top = std::min(top, y);
        bottom = y;
        // Only the pixels outside the columns found so far can widen them.
        auto differs = [&](int x) {
            std::size_t at = 4 * static_cast<std::size_t>(x);
            return row[at] != before[at] || row[at + 1] != before[at + 1] ||
                   row[at + 2] != before[at + 2];
        };
        for (int x = 0; x < left && x < frame.width; ++x) {
            if (differs(x)) {
                left = x;
                break;
            }
        }
        for (int x = frame.width - 1; x > right && x >= 0; --x) {
            if (differs(x)) {
                right = x;
                break;
            }
        }
    }
    if (right < 0) {
        // Nothing changed: one clear pixel, since a frame is never empty.
        return {0, 0, 1, 1};
    }
    left &= ~1;
    top &= ~1;
    return {left, top, right - left + 1, bottom - top + 1};
}

// The rectangle's pixels as top-down RGBA; unchanged ones clear when the
// frame is blended over the one before.
std::vector<unsigned char> cutOut(const ImageView &frame, const ImageView *previous,
                                  const Rectangle &r) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(r.width) *
                                      static_cast<std::size_t>(r.height) * 4);
    for (int y = 0; y < r.height; ++y) {
        const unsigned char *row = frame.row(r.top + y) + 4 * static_cast<std::size_t>(r.left);
        unsigned char *out =
            &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) * 4];
        std::memcpy(out, row, static_cast<std::size_t>(r.width) * 4);
        if (previous == nullptr) {
            continue;
        }
        // previous is only given for opaque frames.
        const unsigned char *before =
            previous->row(r.top + y) + 4 * static_cast<std::size_t>(r.left);
        for (int x = 0; x < r.width; ++x) {
            std::size_t at = 4 * static_cast<std::size_t>(x);
            if (std::memcmp(out + at, before + at, 3) == 0) {
                std::memset(out + at, 0, 4);
            } else {
                out[at + 3] = 255;
            }
        }
    }
    return pixels;
}

// The frame's image chunks (VP8L, or ALPH and VP8) from a one-picture WebP.
bool imageChunks(const WebPMemoryWriter &encoded, std::vector<unsigned char> &chunks) {
    std::size_t at = 12;  // "RIFF", its length, "WEBP"
    if (encoded.size >= at + 8 && std::memcmp(encoded.mem + at, "VP8X", 4) == 0) {
        at += 8 + 10;
    }
    if (encoded.size < at + 8) {
        return false;
    }
    chunks.assign(encoded.mem + at, encoded.mem + encoded.size);
    return true;
}

}  // namespace

std::vector<unsigned char> webpFlightStart(int width, int height, int plays) {
    std::vector<unsigned char> header;
    putChunkHeader(header, "RIFF", 0);  // the length is set at the end
    header.insert(header.end(), {'W', 'E', 'B', 'P'});
    putChunkHeader(header, "VP8X", 10);
    header.push_back(0x02 | 0x10);  // animation, alpha
    putLittle(header, 0, 3);
    putLittle(header, static_cast<unsigned long>(width - 1), 3);
    putLittle(header, static_cast<unsigned long>(height - 1), 3);
    putChunkHeader(header, "ANIM", 6);
    putLittle(header, 0, 4);                                  // clear background
    putLittle(header, static_cast<unsigned long>(plays), 2);  // 0: for ever
    return header;
}

bool encodeWebpFrame(const ImageView &frame, const ImageView *previous, int milliseconds,
                     const WebpCoding &coding, std::vector<unsigned char> &bytes,
                     std::string &error) {
    int quality = coding.quality;
    int effort = coding.effort;
    bool lossy = quality >= 0;
    Rectangle changed = changedRectangle(frame, previous);
    // Lossless frames leave unchanged pixels clear, blended over the frame before.
    bool blend = previous != nullptr && !lossy;
    std::vector<unsigned char> pixels = cutOut(frame, blend ? previous : nullptr, changed);
    WebPConfig config;
    WebPPicture picture;
    if (WebPConfigInit(&config) == 0 || WebPPictureInit(&picture) == 0) {
        error = "this libwebp does not match the headers it was built with";
        return false;
    }
    if (!lossy) {
        // cwebp's -z levels of method and search, but for the two fastest:
        // level 0 is method 0 searching as much as level 4 for repeats, and
        // level 1 searches a little more than cwebp's (quality 25, not 20),
        // which takes a tenth off the file for a fifth more time
        // (docs/performance.md has the table).
        WebPConfigLosslessPreset(&config, effort);
        if (effort == 0) {
            config.quality = 50.0f;
        } else if (effort == 1) {
            config.quality = 25.0f;
        }
        // Clear pixels keep their colour too, so a frame decodes to exactly
        // what was rendered.
        config.exact = 1;
    } else {
        config.quality = static_cast<float>(quality);
        // cwebp's -m 0 to 6 spread over the efforts 0 to 9.
        config.method = (effort * 6 + 4) / 9;
    }
    picture.use_argb = 1;
    picture.width = changed.width;
    picture.height = changed.height;
    WebPMemoryWriter encoded;
    WebPMemoryWriterInit(&encoded);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &encoded;
    std::vector<unsigned char> chunks;
    bool ok = WebPPictureImportRGBA(&picture, pixels.data(), changed.width * 4) != 0;
    // The picture holds its own copy now; the encoder's tables come on top.
    std::vector<unsigned char>().swap(pixels);
    ok = ok && WebPEncode(&config, &picture) != 0 && imageChunks(encoded, chunks);
    if (!ok) {
        error = "cannot encode a WebP frame (libwebp error " +
                std::to_string(static_cast<int>(picture.error_code)) + ")";
    }
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&encoded);
    if (!ok) {
        return false;
    }
    bytes.clear();
    putChunkHeader(bytes, "ANMF", 16 + chunks.size());
    putLittle(bytes, static_cast<unsigned long>(changed.left / 2), 3);
    putLittle(bytes, static_cast<unsigned long>(changed.top / 2), 3);
    putLittle(bytes, static_cast<unsigned long>(changed.width - 1), 3);
    putLittle(bytes, static_cast<unsigned long>(changed.height - 1), 3);
    putLittle(bytes, static_cast<unsigned long>(milliseconds), 3);
    // Blended over the frame before when it leaves pixels clear; never disposed.
    bytes.push_back(blend ? 0x00 : 0x02);
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    return true;
}

bool webpLengthField(unsigned long long length, unsigned char (&field)[4]) {
    // RIFF counts what follows its own eight bytes, and holds 32 bits.
    if (length - 8 > 0xffffffffull) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        field[i] = static_cast<unsigned char>((length - 8) >> (8 * i) & 0xff);
    }
    return true;
}
