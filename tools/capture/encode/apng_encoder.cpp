// The chunks are written here directly: this system's libpng writes still
// pictures only. Each frame's rows are filtered, deflated as one zlib stream
// and put in one chunk, so frame n's chunks always carry the sequence
// numbers 2n - 1 (its control) and 2n (its data), and the first frame's
// control chunk 0.
#include "encode/apng_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rectangle.h"

namespace {

void putBig(std::vector<unsigned char> &bytes, unsigned long value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<unsigned char>(value >> shift & 0xff));
    }
}

void putBig16(std::vector<unsigned char> &bytes, unsigned value) {
    bytes.push_back(static_cast<unsigned char>(value >> 8 & 0xff));
    bytes.push_back(static_cast<unsigned char>(value & 0xff));
}

// A chunk: length, type, data and the CRC of type and data.
void putChunk(std::vector<unsigned char> &bytes, const char *type,
              const std::vector<unsigned char> &data) {
    putBig(bytes, data.size());
    std::size_t typeAt = bytes.size();
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, &bytes[typeAt], static_cast<uInt>(bytes.size() - typeAt));
    putBig(bytes, crc);
}

// The rectangle of pixels whose first `channels` bytes differ from previous;
// the whole frame without a previous one, and one pixel when nothing changed,
// since a frame is never empty.
Rectangle changedArea(const ImageView &frame, const ImageView *previous, int channels) {
    if (previous == nullptr) {
        return {0, 0, frame.width, frame.height};
    }
    int left = frame.width;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
        const unsigned char *row = frame.row(y);
        const unsigned char *before = previous->row(y);
        auto differs = [&](int x) {
            std::size_t at = 4 * static_cast<std::size_t>(x);
            return std::memcmp(&row[at], &before[at], static_cast<std::size_t>(channels)) != 0;
        };
        int first = 0;
        while (first < frame.width && !differs(first)) {
            ++first;
        }
        if (first == frame.width) {
            continue;
        }
        int last = frame.width - 1;
        while (last > right && !differs(last)) {
            --last;
        }
        top = top < 0 ? y : top;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) {
        return {0, 0, 1, 1};
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a);
    int pb = std::abs(p - b);
    int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Row `raw` filtered with `type` against the row above (`up`, zeros for the
// first) into out; bpp bytes a pixel.
void filterRow(int type, const unsigned char *raw, const unsigned char *up, std::size_t length,
               int bpp, unsigned char *out) {
    std::size_t step = static_cast<std::size_t>(bpp);
    for (std::size_t i = 0; i < length; ++i) {
        int a = i >= step ? raw[i - step] : 0;
        int b = up[i];
        int c = i >= step ? up[i - step] : 0;
        int predicted = type == 1   ? a
                        : type == 2 ? b
                        : type == 3 ? (a + b) / 2
                        : type == 4 ? paeth(a, b, c)
                                    : 0;
        out[i] = static_cast<unsigned char>(raw[i] - predicted);
    }
}

// How well a filtered row compresses, roughly: the sum of its bytes as signed
// distances from zero.
unsigned long rowCost(const unsigned char *row, std::size_t length) {
    unsigned long cost = 0;
    for (std::size_t i = 0; i < length; ++i) {
        cost += row[i] < 128 ? row[i] : 256u - row[i];
    }
    return cost;
}

// The area's rows as the image data stores them: each row's filter type, then
// its filtered bytes. From effort 3 each row takes the filter that leaves the
// least to code, below it the Up filter, which suits the flat black around
// smooth shading.
std::vector<unsigned char> filteredRows(const ImageView &frame, const Rectangle &area, int channels,
                                        int effort) {
    std::size_t length = static_cast<std::size_t>(area.width) * static_cast<std::size_t>(channels);
    std::vector<unsigned char> rows;
    rows.reserve((length + 1) * static_cast<std::size_t>(area.height));
    std::vector<unsigned char> raw(length);
    std::vector<unsigned char> above(length, 0);
    std::vector<unsigned char> trial(length);
    std::vector<unsigned char> best(length);
    for (int y = 0; y < area.height; ++y) {
        const unsigned char *source =
            frame.row(area.top + y) + 4 * static_cast<std::size_t>(area.left);
        for (int x = 0; x < area.width; ++x) {
            std::memcpy(&raw[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels)],
                        &source[4 * static_cast<std::size_t>(x)],
                        static_cast<std::size_t>(channels));
        }
        int chosen = 2;
        filterRow(2, raw.data(), above.data(), length, channels, best.data());
        if (effort >= 3) {
            unsigned long least = rowCost(best.data(), length);
            for (int type : {0, 1, 3, 4}) {
                filterRow(type, raw.data(), above.data(), length, channels, trial.data());
                unsigned long cost = rowCost(trial.data(), length);
                if (cost < least) {
                    least = cost;
                    chosen = type;
                    best.swap(trial);
                }
            }
        }
        rows.push_back(static_cast<unsigned char>(chosen));
        rows.insert(rows.end(), best.begin(), best.end());
        above.swap(raw);
    }
    return rows;
}

bool deflateRows(const std::vector<unsigned char> &rows, int effort,
                 std::vector<unsigned char> &packed, std::string &error) {
    z_stream stream = {};
    int status = deflateInit(&stream, std::max(1, effort));
    if (status != Z_OK) {
        error = std::string("zlib: ") + (stream.msg != nullptr ? stream.msg : "cannot start");
        return false;
    }
    packed.resize(deflateBound(&stream, static_cast<uLong>(rows.size())));
    stream.next_in = const_cast<Bytef *>(rows.data());
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    status = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        error = "zlib could not compress the frame";
        return false;
    }
    return true;
}

}  // namespace

std::vector<unsigned char> apngStart(int width, int height, long frameCount, int plays,
                                     const ApngCoding &coding) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> bytes(signature, signature + 8);
    std::vector<unsigned char> header;
    putBig(header, static_cast<unsigned long>(width));
    putBig(header, static_cast<unsigned long>(height));
    // 8 bits a channel, RGB or RGBA, deflate, adaptive filters, no interlace.
    header.insert(header.end(), {8, static_cast<unsigned char>(coding.alpha ? 6 : 2), 0, 0, 0});
    putChunk(bytes, "IHDR", header);
    std::vector<unsigned char> control;
    putBig(control, static_cast<unsigned long>(frameCount));
    putBig(control, static_cast<unsigned long>(plays));  // 0: for ever
    putChunk(bytes, "acTL", control);
    return bytes;
}

bool encodeApngFrame(const ImageView &frame, const ImageView *previous,
                     const ApngFrameTiming &timing, const ApngCoding &coding,
                     std::vector<unsigned char> &bytes, std::string &error) {
    int channels = coding.alpha ? 4 : 3;
    Rectangle area = changedArea(frame, previous, channels);
    std::vector<unsigned char> packed;
    if (!deflateRows(filteredRows(frame, area, channels, coding.effort), coding.effort, packed,
                     error)) {
        return false;
    }
    unsigned long sequence =
        timing.number == 0 ? 0 : 2 * static_cast<unsigned long>(timing.number) - 1;
    std::vector<unsigned char> control;
    putBig(control, sequence);
    putBig(control, static_cast<unsigned long>(area.width));
    putBig(control, static_cast<unsigned long>(area.height));
    putBig(control, static_cast<unsigned long>(area.left));
    putBig(control, static_cast<unsigned long>(area.top));
    putBig16(control, static_cast<unsigned>(timing.milliseconds));
    putBig16(control, 1000);
    control.push_back(0);  // dispose: none, the next frame starts from this one
    control.push_back(0);  // blend: source, the area's pixels replace the canvas's
    bytes.clear();
    putChunk(bytes, "fcTL", control);
    if (timing.number == 0) {
        putChunk(bytes, "IDAT", packed);
    } else {
        packed.insert(packed.begin(), 4, 0);
        for (int i = 0; i < 4; ++i) {
            packed[static_cast<std::size_t>(i)] =
                static_cast<unsigned char>((sequence + 1) >> (24 - 8 * i) & 0xff);
        }
        putChunk(bytes, "fdAT", packed);
    }
    return true;
}

std::vector<unsigned char> apngEnd() {
    std::vector<unsigned char> bytes;
    putChunk(bytes, "IEND", {});
    return bytes;
}
