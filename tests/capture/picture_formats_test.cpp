// The encoders and the files that carry their bytes, decoded back by the
// formats' own libraries: a PNG round trip (also from rows stored bottom up),
// and a flight through the frame pipeline into a GIF, a lossless WebP and an
// APNG whose frames, delays, loop and transparency come back as they went in.
// No GL: the frames are small made-up pictures.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <webp/demux.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encode/apng_encoder.h"
#include "encode/gif_encoder.h"
#include "encode/png_decoder.h"
#include "encode/png_encoder.h"
#include "output/flight_sinks.h"
#include "output/frame_pipeline.h"
#include "output/png_files.h"
#include "scratch_directory.h"

namespace {

const int width = 10;
const int height = 6;

std::string scratch(const char *name) {
    static ScratchDirectory directory("picture-formats");
    return directory.path + "/" + name;
}

std::vector<unsigned char> fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// RGBA frame `index` of a flight: dark blue with a red 3x2 block that moves
// one pixel right a frame, so every frame after the first changes only near
// the block; with alpha, the pixels left of column 2 are clear.
std::vector<unsigned char> flightPicture(int index, bool alpha) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char *pixel = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
            bool block = x >= index && x < index + 3 && y >= 2 && y < 4;
            pixel[0] = block ? 200 : 10;
            pixel[1] = block ? 30 : 20;
            pixel[2] = block ? 40 : 90;
            pixel[3] = alpha && x < 2 ? 0 : 255;
        }
    }
    return rgba;
}

// The picture as read back from GL: rows from the bottom.
std::vector<unsigned char> bottomUp(const std::vector<unsigned char> &rgba) {
    std::vector<unsigned char> stored(rgba.size());
    std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(&rgba[static_cast<std::size_t>(y) * row], row,
                    &stored[static_cast<std::size_t>(height - 1 - y) * row]);
    }
    return stored;
}

// The default timing of a flight of frames pictures: the last held 1.5 s,
// played for ever.
FlightTiming flightTiming(long frames, int holdMilliseconds = 1500, int plays = 0) {
    FlightTiming timing;
    timing.frames = frames;
    timing.holdMilliseconds = holdMilliseconds;
    timing.plays = plays;
    return timing;
}

// frames pictures through the pipeline into sink's file at path, stored
// bottom up as the renderer hands them over.
void writeFlight(FlightSink &sink, const std::string &path, int frames, bool alpha) {
    std::string error;
    ASSERT_TRUE(sink.open(path, width, height, error)) << error;
    {
        PipelineSettings settings;
        settings.width = width;
        settings.height = height;
        settings.alpha = alpha;
        settings.workers = 3;
        FramePipeline pipeline(sink, settings);
        for (int index = 0; index < frames; ++index) {
            std::shared_ptr<Frame> frame = pipeline.acquire();
            frame->step = index;
            frame->rowsFromTop = false;
            frame->rgba = bottomUp(flightPicture(index, alpha));
            ASSERT_TRUE(pipeline.submit(std::move(frame)));
        }
        ASSERT_TRUE(pipeline.finish(error)) << error;
    }
    ASSERT_TRUE(sink.finish(error)) << error;
}

// A PNG, animated or still, read strictly, as a browser does: every chunk's
// CRC, the sequence numbers in order, each frame's rows inflated and
// unfiltered and its rectangle put on the canvas (dispose none, blend source
// only), and IEND the last chunk.
struct DecodedApng {
    std::string error;  // the first fault found, empty if none
    int channels = 0;
    long plays = -1;
    std::vector<std::vector<unsigned char>> canvases;  // after each frame, RGB or RGBA
    std::vector<int> milliseconds;
    std::vector<int> areas;  // each frame's rectangle in pixels
};

unsigned long big(const unsigned char *p) {
    return static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
           static_cast<unsigned long>(p[2]) << 8 | p[3];
}

int unpaeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a);
    int pb = std::abs(p - b);
    int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Inflates data and unfilters w by h rows of bpp bytes a pixel; false on any fault.
bool unfilter(const std::vector<unsigned char> &data, int w, int h, int bpp,
              std::vector<unsigned char> &pixels) {
    std::size_t stride = static_cast<std::size_t>(w * bpp);
    std::vector<unsigned char> raw((stride + 1) * static_cast<std::size_t>(h) + 1);
    uLongf length = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &length, data.data(), static_cast<uLong>(data.size())) != Z_OK ||
        length != raw.size() - 1) {
        return false;
    }
    pixels.assign(stride * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        int type = raw[static_cast<std::size_t>(y) * (stride + 1)];
        const unsigned char *in = &raw[static_cast<std::size_t>(y) * (stride + 1) + 1];
        unsigned char *out = &pixels[static_cast<std::size_t>(y) * stride];
        const unsigned char *up = y > 0 ? out - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            int a = i >= static_cast<std::size_t>(bpp) ? out[i - static_cast<std::size_t>(bpp)] : 0;
            int b = up != nullptr ? up[i] : 0;
            int c = up != nullptr && i >= static_cast<std::size_t>(bpp)
                        ? up[i - static_cast<std::size_t>(bpp)]
                        : 0;
            int predicted = type == 0   ? 0
                            : type == 1 ? a
                            : type == 2 ? b
                            : type == 3 ? (a + b) / 2
                            : type == 4 ? unpaeth(a, b, c)
                                        : -1;
            if (predicted < 0) {
                return false;
            }
            out[i] = static_cast<unsigned char>(in[i] + predicted);
        }
    }
    return true;
}

DecodedApng decodeApng(const std::vector<unsigned char> &bytes) {
    DecodedApng apng;
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin())) {
        apng.error = "no PNG signature";
        return apng;
    }
    unsigned long expected = 0;  // the next sequence number
    int rect[4] = {};            // width, height, left, top of the frame at hand
    bool ended = false;
    std::vector<unsigned char> canvas;
    for (std::size_t at = 8; at < bytes.size() && apng.error.empty();) {
        if (at + 12 > bytes.size() || at + 12 + big(&bytes[at]) > bytes.size()) {
            apng.error = "a chunk runs past the end";
            break;
        }
        std::size_t length = big(&bytes[at]);
        std::string type(bytes.begin() + static_cast<long>(at) + 4,
                         bytes.begin() + static_cast<long>(at) + 8);
        const unsigned char *data = &bytes[at + 8];
        uLong crc = crc32(crc32(0L, Z_NULL, 0), &bytes[at + 4], static_cast<uInt>(length + 4));
        if (crc != big(data + length)) {
            apng.error = type + ": bad CRC";
        } else if (type == "IHDR") {
            apng.channels = data[9] == 6 ? 4 : 3;
            rect[0] = static_cast<int>(big(data));  // a still picture's one frame
            rect[1] = static_cast<int>(big(data + 4));
            canvas.assign(static_cast<std::size_t>(width * height * apng.channels), 0);
        } else if (type == "acTL") {
            apng.plays = static_cast<long>(big(data + 4));
        } else if (type == "fcTL" || type == "fdAT") {
            if (big(data) != expected++) {
                apng.error = type + ": sequence number " + std::to_string(big(data)) + " where " +
                             std::to_string(expected - 1) + " belongs";
            }
        }
        if (apng.error.empty() && type == "fcTL") {
            for (int i = 0; i < 4; ++i) {
                rect[i] = static_cast<int>(big(data + 4 + 4 * i));
            }
            apng.milliseconds.push_back((data[20] << 8 | data[21]) * 1000 /
                                        (data[22] << 8 | data[23]));
            apng.areas.push_back(rect[0] * rect[1]);
            if (data[24] != 0 || data[25] != 0 || rect[2] + rect[0] > width ||
                rect[3] + rect[1] > height) {
                apng.error = "fcTL: a rectangle off the canvas or another dispose or blend";
            }
        }
        if (apng.error.empty() && (type == "IDAT" || type == "fdAT")) {
            std::size_t skip = type == "fdAT" ? 4 : 0;
            std::vector<unsigned char> packed(data + skip, data + length);
            std::vector<unsigned char> pixels;
            if (!unfilter(packed, rect[0], rect[1], apng.channels, pixels)) {
                apng.error = type + ": rows that do not inflate or unfilter";
                break;
            }
            std::size_t row = static_cast<std::size_t>(rect[0] * apng.channels);
            for (int y = 0; y < rect[1]; ++y) {
                std::copy_n(&pixels[static_cast<std::size_t>(y) * row], row,
                            &canvas[static_cast<std::size_t>(((rect[3] + y) * width + rect[2]) *
                                                             apng.channels)]);
            }
            apng.canvases.push_back(canvas);
        }
        ended = type == "IEND";
        at += 12 + length;
    }
    if (apng.error.empty() && !ended) {
        apng.error = "no IEND at the end";
    }
    return apng;
}

TEST(PngEncoder, RoundTripsRgbAndRgbaFromEitherRowOrder) {
    std::vector<unsigned char> rgba = flightPicture(4, true);
    std::vector<unsigned char> stored = bottomUp(rgba);
    struct Case {
        ImageView view;
        bool keepAlpha;
        int channels;
    };
    const Case cases[] = {
        {packedView(rgba.data(), width, height, 4), true, 4},
        {readBackView(stored.data(), width, height, 4, false), true, 4},
        {readBackView(stored.data(), width, height, 4, false), false, 3},
    };
    for (const Case &test : cases) {
        std::vector<unsigned char> png;
        std::string reason;
        ASSERT_TRUE(encodePng(test.view, test.keepAlpha, png, reason)) << reason;
        int decodedWidth = 0;
        int decodedHeight = 0;
        std::vector<unsigned char> pixels;
        ASSERT_TRUE(decodePng(png, test.channels, decodedWidth, decodedHeight, pixels, reason))
            << reason;
        EXPECT_EQ(decodedWidth, width);
        EXPECT_EQ(decodedHeight, height);
        EXPECT_EQ(pixels, packedPixels(packedView(rgba.data(), width, height, 4), test.channels));
        // libpng reads a file cut short after its rows; a strict reader does not.
        DecodedApng strict = decodeApng(png);
        EXPECT_EQ(strict.error, "");
        ASSERT_EQ(strict.canvases.size(), 1u);
        EXPECT_EQ(strict.canvases[0], pixels);
    }
}

TEST(PngFiles, WritesAFileThatReadsBackAndRefusesAMissingOne) {
    std::vector<unsigned char> rgb =
        packedPixels(packedView(flightPicture(1, false).data(), width, height, 4), 3);
    std::string path = scratch("picture.png");
    std::string error;
    ASSERT_TRUE(writePng(path, width, height, 3, rgb, error)) << error;
    int readWidth = 0;
    int readHeight = 0;
    std::vector<unsigned char> read;
    ASSERT_TRUE(readPng(path, 3, readWidth, readHeight, read, error)) << error;
    EXPECT_EQ(read, rgb);
    EXPECT_FALSE(readPng(scratch("none.png"), 3, readWidth, readHeight, read, error));
    EXPECT_EQ(error, "cannot read '" + scratch("none.png") + "': No such file or directory");
}

// A decoded GIF: its frames composed on a canvas as a viewer shows them.
struct DecodedGif {
    std::vector<std::vector<unsigned char>> canvases;  // RGBA, clear where transparent
    std::vector<int> delays;
    std::vector<int> disposals;
    std::vector<bool> transparency;  // the frame has a transparent index
    // How often a viewer plays it: the NETSCAPE2.0 block's repeats after the
    // first play, 0 for ever; 1 without the block.
    long plays = 1;
};

DecodedGif decodeGif(const std::string &path, int canvasWidth = width, int canvasHeight = height) {
    DecodedGif decoded;
    int code = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &code);
    EXPECT_NE(gif, nullptr) << GifErrorString(code);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        return decoded;
    }
    std::vector<unsigned char> canvas(static_cast<std::size_t>(canvasWidth * canvasHeight * 4), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &image = gif->SavedImages[i];
        for (int block = 0; block < image.ExtensionBlockCount; ++block) {
            const ExtensionBlock &extension = image.ExtensionBlocks[block];
            if (extension.Function == APPLICATION_EXT_FUNC_CODE && extension.ByteCount == 11 &&
                std::string(reinterpret_cast<char *>(extension.Bytes), 11) == "NETSCAPE2.0") {
                const ExtensionBlock &count = image.ExtensionBlocks[block + 1];
                long repeats = count.Bytes[1] | count.Bytes[2] << 8;
                decoded.plays = repeats == 0 ? 0 : repeats + 1;
            }
        }
        GraphicsControlBlock control = {};
        DGifSavedExtensionToGCB(gif, i, &control);
        decoded.delays.push_back(control.DelayTime);
        decoded.disposals.push_back(control.DisposalMode);
        decoded.transparency.push_back(control.TransparentColor != NO_TRANSPARENT_COLOR);
        const ColorMapObject *map = gif->SColorMap;
        const GifImageDesc &at = image.ImageDesc;
        for (int y = 0; y < at.Height; ++y) {
            for (int x = 0; x < at.Width; ++x) {
                int index = image.RasterBits[y * at.Width + x];
                if (index == control.TransparentColor) {
                    continue;
                }
                unsigned char *pixel = &canvas[static_cast<std::size_t>(
                    ((at.Top + y) * canvasWidth + at.Left + x) * 4)];
                const GifColorType &colour = map->Colors[index];
                pixel[0] = colour.Red;
                pixel[1] = colour.Green;
                pixel[2] = colour.Blue;
                pixel[3] = 255;
            }
        }
        decoded.canvases.push_back(canvas);
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            std::fill(canvas.begin(), canvas.end(), 0);
        }
    }
    DGifCloseFile(gif, &code);
    return decoded;
}

// The palette fitted to the flight's first and last pictures, as the tool
// fits it to samples of the flight.
GifPalette flightPalette(int frames, bool alpha) {
    std::vector<unsigned char> first = flightPicture(0, alpha);
    std::vector<unsigned char> last = flightPicture(frames - 1, alpha);
    GifPalette palette;
    std::string error;
    EXPECT_TRUE(fitGifPalette(
        {packedView(first.data(), width, height, 4), packedView(last.data(), width, height, 4)},
        palette, error))
        << error;
    return palette;
}

TEST(GifFlight, FramesDelaysLoopAndTransparencyDecodeBackAtEveryEffort) {
    const int frames = 5;
    struct Case {
        int effort;
        bool alpha;
    };
    const Case cases[] = {{0, false}, {0, true}, {1, false}, {1, true}, {9, false}, {9, true}};
    for (const auto &[effort, alpha] : cases) {
        SCOPED_TRACE("effort " + std::to_string(effort));
        GifCoding coding;
        coding.effort = effort;
        GifFlightSink sink(flightTiming(frames), flightPalette(frames, alpha), coding);
        std::string path = scratch(alpha ? "clear.gif" : "opaque.gif");
        writeFlight(sink, path, frames, alpha);
        DecodedGif decoded = decodeGif(path);
        ASSERT_EQ(decoded.canvases.size(), static_cast<std::size_t>(frames)) << alpha;
        EXPECT_EQ(decoded.plays, 0);
        for (int index = 0; index < frames; ++index) {
            // Three colours fit the palette exactly; clear pixels stay clear.
            std::vector<unsigned char> expected = flightPicture(index, alpha);
            for (std::size_t at = 0; alpha && at < expected.size(); at += 4) {
                if (expected[at + 3] == 0) {
                    std::fill_n(&expected[at], 4, 0);
                }
            }
            EXPECT_EQ(decoded.canvases[index], expected) << "frame " << index << " alpha " << alpha;
            EXPECT_EQ(decoded.delays[index], index == frames - 1 ? 150 : 2);
            EXPECT_EQ(decoded.disposals[index], alpha ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT);
        }
    }
}

// Two frames (RGBA pictures, across x down) coded at effort as a stream of
// their own, the second against the first, and decoded back; bytes: the
// stream's length.
DecodedGif twoFrameRoundTrip(const std::vector<unsigned char> &first,
                             const std::vector<unsigned char> &second, int across, int down,
                             const GifPalette &palette, int effort, std::size_t &bytes) {
    ImageView views[] = {packedView(first.data(), across, down, 4),
                         packedView(second.data(), across, down, 4)};
    std::vector<unsigned char> stream;
    std::vector<unsigned char> frame;
    std::string error;
    EXPECT_TRUE(encodeGifStart(across, down, palette, 0, stream, error)) << error;
    for (int index = 0; index < 2; ++index) {
        GifFrameInfo info;
        info.delay = 2;
        GifCoding coding;
        coding.effort = effort;
        EXPECT_TRUE(encodeGifFrame(views[index], index == 0 ? nullptr : &views[0], info, coding,
                                   palette, frame, error))
            << error;
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    stream.push_back(gifTrailer);
    bytes = stream.size();
    std::string path = scratch("two-frames.gif");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(stream.data()),
               static_cast<std::streamsize>(stream.size()));
    return decodeGif(path, across, down);
}

// Of a frame's two codings, with unchanged pixels as holes or as their own
// colour, the shorter is kept, whichever of them is coded first and stopped
// early; effort 0 codes only the one with their own colour. Either way the
// frame shows what it should. The frames are red and blue in a scattered
// pattern: the pattern itself changing in two pixels (holes code shorter), or
// turning all red (its own colours code shorter).
TEST(GifFrame, KeepsTheShorterOfHolesAndRepeatsAndShowsTheFrameEither) {
    const unsigned char red[] = {200, 30, 40};
    const unsigned char blue[] = {10, 20, 90};
    std::vector<unsigned char> scattered(static_cast<std::size_t>(width * height * 4));
    unsigned state = 12345;
    for (std::size_t at = 0; at < scattered.size(); at += 4) {
        state = state * 1103515245u + 12345u;
        std::copy_n((state >> 16 & 1) != 0 ? red : blue, 3, &scattered[at]);
        scattered[at + 3] = 255;
    }
    // Opposite corners, so the changed rectangle is the whole frame.
    std::vector<unsigned char> twoChanged = scattered;
    for (std::size_t at : {std::size_t{0}, twoChanged.size() - 4}) {
        std::copy_n(twoChanged[at] == red[0] ? blue : red, 3, &twoChanged[at]);
    }
    std::vector<unsigned char> allRed = scattered;
    for (std::size_t at = 0; at < allRed.size(); at += 4) {
        std::copy_n(red, 3, &allRed[at]);
    }
    struct Case {
        const char *name;
        const std::vector<unsigned char> *second;
        int effort;
        bool holes;  // the second frame is coded with a transparent index
    };
    const Case cases[] = {{"two corners changed", &twoChanged, 1, true},
                          {"all turned red", &allRed, 1, false},
                          {"two corners changed, effort 0", &twoChanged, 0, false}};
    GifPalette palette;
    std::string error;
    ASSERT_TRUE(fitGifPalette({packedView(scattered.data(), width, height, 4)}, palette, error))
        << error;
    for (const Case &test : cases) {
        std::size_t bytes = 0;
        DecodedGif decoded =
            twoFrameRoundTrip(scattered, *test.second, width, height, palette, test.effort, bytes);
        ASSERT_EQ(decoded.canvases.size(), 2u) << test.name;
        EXPECT_EQ(decoded.canvases[0], scattered) << test.name;
        EXPECT_EQ(decoded.canvases[1], *test.second) << test.name;
        EXPECT_EQ(decoded.transparency[1], test.holes) << test.name;
    }
}

// Frames large enough to fill LZW's table of 4096 codes: from effort 5 on,
// each coding is also tried with the table kept once full, which wins where
// the strings learnt early recur, as in rows that repeat one row of noise, and
// started over where they stop matching, as where the rows turn to repeat
// another; the frames must come back exactly either way. The palette is made
// by hand, so every pixel maps to its own colour.
TEST(GifFrame, LargeFramesDecodeTheSameWithTheTableKeptOrStartedOver) {
    const int side = 256;
    GifPalette palette;
    palette.colours = 31;
    palette.bits = 5;
    for (int i = 0; i < palette.colours; ++i) {
        palette.rgb[i][0] = static_cast<unsigned char>(8 * i);
        palette.rgb[i][1] = static_cast<unsigned char>(255 - 8 * i);
        palette.rgb[i][2] = static_cast<unsigned char>(i % 2 * 200);
    }
    // One row of noise repeated above row boundary, another below it; the
    // second frame moves the boundary up.
    auto picture = [&](int boundary) {
        std::vector<unsigned char> rgba(static_cast<std::size_t>(side * side * 4), 255);
        for (int at = 0; at < side * side; ++at) {
            unsigned state = static_cast<unsigned>(at % side + (at / side < boundary ? 0 : side));
            for (int round = 0; round < 3; ++round) {
                state = state * 1103515245u + 12345u;
            }
            int colour = static_cast<int>(state >> 16) % 31;
            std::copy_n(palette.rgb[colour], 3, &rgba[static_cast<std::size_t>(at) * 4]);
        }
        return rgba;
    };
    std::vector<unsigned char> pictures[] = {picture(3 * side / 4), picture(side / 2)};
    // The two frames' stream at each effort, pinned: 1 to 4 code the same
    // way, 5 to 9 with the table kept too, which takes bytes off here.
    const struct {
        int effort;
        std::size_t bytes;
    } cases[] = {{1, 12495}, {4, 12495}, {5, 12097}, {6, 12097}, {9, 12097}};
    for (const auto &test : cases) {
        SCOPED_TRACE("effort " + std::to_string(test.effort));
        std::size_t bytes = 0;
        DecodedGif decoded =
            twoFrameRoundTrip(pictures[0], pictures[1], side, side, palette, test.effort, bytes);
        ASSERT_EQ(decoded.canvases.size(), 2u);
        EXPECT_TRUE(decoded.canvases[0] == pictures[0]);
        EXPECT_TRUE(decoded.canvases[1] == pictures[1]);
        EXPECT_EQ(bytes, test.bytes);
    }
}

TEST(WebpFlight, LosslessFramesDecodeEqualWithTheirDurations) {
    const int frames = 5;
    for (bool alpha : {false, true}) {
        WebpFlightSink sink(flightTiming(frames), WebpCoding());
        std::string path = scratch(alpha ? "clear.webp" : "opaque.webp");
        writeFlight(sink, path, frames, alpha);
        std::vector<unsigned char> bytes = fileBytes(path);
        WebPData data = {bytes.data(), bytes.size()};
        WebPAnimDecoderOptions options;
        ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
        options.color_mode = MODE_RGBA;
        WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
        ASSERT_NE(decoder, nullptr) << "not a WebP animation";
        WebPAnimInfo info;
        ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
        EXPECT_EQ(info.canvas_width, static_cast<unsigned>(width));
        EXPECT_EQ(info.canvas_height, static_cast<unsigned>(height));
        EXPECT_EQ(info.frame_count, static_cast<unsigned>(frames));
        EXPECT_EQ(info.loop_count, 0u);
        int shownUntil = 0;
        for (int index = 0; index < frames; ++index) {
            uint8_t *canvas = nullptr;
            int timestamp = 0;
            ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &canvas, &timestamp));
            std::vector<unsigned char> shown(canvas, canvas + width * height * 4);
            EXPECT_EQ(shown, flightPicture(index, alpha))
                << "frame " << index << " alpha " << alpha;
            EXPECT_EQ(timestamp - shownUntil, index == frames - 1 ? 1500 : 20);
            shownUntil = timestamp;
        }
        WebPAnimDecoderDelete(decoder);
        // The RIFF length the container was closed with is the file's own.
        ASSERT_GE(bytes.size(), 8u);
        unsigned long riff =
            bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<unsigned long>(bytes[7]) << 24;
        EXPECT_EQ(riff + 8, bytes.size());
    }
}

// flightPicture with only the channels the APNG keeps.
std::vector<unsigned char> apngPicture(int index, bool alpha) {
    std::vector<unsigned char> rgba = flightPicture(index, alpha);
    return alpha ? rgba : packedPixels(packedView(rgba.data(), width, height, 4), 3);
}

TEST(ApngFlight, FramesDelaysAndLoopDecodeBackAtEveryEffort) {
    const int frames = 5;
    for (bool alpha : {false, true}) {
        for (int effort : {0, 3, 9}) {
            ApngCoding coding;
            coding.alpha = alpha;
            coding.effort = effort;
            ApngFlightSink sink(flightTiming(frames), coding);
            std::string path = scratch(alpha ? "clear.apng" : "opaque.apng");
            writeFlight(sink, path, frames, alpha);
            std::vector<unsigned char> bytes = fileBytes(path);
            DecodedApng apng = decodeApng(bytes);
            std::string context =
                "alpha " + std::to_string(alpha) + " effort " + std::to_string(effort);
            ASSERT_EQ(apng.error, "") << context;
            EXPECT_EQ(apng.channels, alpha ? 4 : 3) << context;
            EXPECT_EQ(apng.plays, 0) << context;
            ASSERT_EQ(apng.canvases.size(), static_cast<std::size_t>(frames)) << context;
            for (int index = 0; index < frames; ++index) {
                EXPECT_EQ(apng.canvases[static_cast<std::size_t>(index)], apngPicture(index, alpha))
                    << context << " frame " << index;
                EXPECT_EQ(apng.milliseconds[static_cast<std::size_t>(index)],
                          index == frames - 1 ? 1500 : 20);
            }
            // The first frame is whole; the block's one-pixel move changes a
            // 4x2 rectangle.
            EXPECT_EQ(apng.areas[0], width * height);
            EXPECT_EQ(apng.areas[1], 8) << context;
            // A viewer of still pictures shows the first frame.
            int w = 0;
            int h = 0;
            std::vector<unsigned char> still;
            std::string reason;
            ASSERT_TRUE(decodePng(bytes, alpha ? 4 : 3, w, h, still, reason)) << reason;
            EXPECT_EQ(still, apngPicture(0, alpha)) << context;
        }
    }
}

TEST(ApngFrame, AnUnchangedFrameIsOnePixel) {
    std::vector<unsigned char> rgba = flightPicture(2, false);
    ImageView view = packedView(rgba.data(), width, height, 4);
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(encodeApngFrame(view, &view, {3, 20}, ApngCoding(), bytes, error)) << error;
    // fcTL: length, type, sequence 5 (frame 3's control), a 1x1 rectangle.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(big(&bytes[8]), 5u);
    EXPECT_EQ(big(&bytes[12]), 1u);
    EXPECT_EQ(big(&bytes[16]), 1u);
}

// The hold and the plays as each format's own reader sees them: the last
// frame's time (a hold shorter than a step is a step's 20 ms) and the count
// of plays, 0 for ever; a GIF played once has no NETSCAPE2.0 block at all.
TEST(FlightTiming, HoldAndPlaysDecodeBackInEveryFormat) {
    const int frames = 3;
    struct Case {
        int hold;
        int plays;
        int lastMilliseconds;
    };
    const Case cases[] = {{1500, 0, 1500}, {0, 1, 20}, {2250, 3, 2250}, {10, 65535, 20}};
    for (const Case &test : cases) {
        std::string context =
            "hold " + std::to_string(test.hold) + " plays " + std::to_string(test.plays);
        FlightTiming timing = flightTiming(frames, test.hold, test.plays);

        GifFlightSink gif(timing, flightPalette(frames, false), GifCoding());
        writeFlight(gif, scratch("timing.gif"), frames, false);
        DecodedGif decodedGif = decodeGif(scratch("timing.gif"));
        ASSERT_EQ(decodedGif.delays.size(), static_cast<std::size_t>(frames)) << context;
        EXPECT_EQ(decodedGif.delays.back() * 10, test.lastMilliseconds) << context;
        EXPECT_EQ(decodedGif.delays.front(), 2) << context;
        EXPECT_EQ(decodedGif.plays, test.plays) << context;

        WebpFlightSink webp(timing, WebpCoding());
        writeFlight(webp, scratch("timing.webp"), frames, false);
        std::vector<unsigned char> bytes = fileBytes(scratch("timing.webp"));
        WebPData data = {bytes.data(), bytes.size()};
        WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, nullptr);
        ASSERT_NE(decoder, nullptr) << context;
        WebPAnimInfo info;
        ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
        EXPECT_EQ(info.loop_count, static_cast<unsigned>(test.plays)) << context;
        WebPAnimDecoderDelete(decoder);
        WebPDemuxer *demuxer = WebPDemux(&data);
        WebPIterator last;
        ASSERT_TRUE(WebPDemuxGetFrame(demuxer, frames, &last)) << context;
        EXPECT_EQ(last.duration, test.lastMilliseconds) << context;
        WebPDemuxReleaseIterator(&last);
        WebPDemuxDelete(demuxer);

        ApngFlightSink apng(timing, ApngCoding());
        writeFlight(apng, scratch("timing.apng"), frames, false);
        DecodedApng decodedApng = decodeApng(fileBytes(scratch("timing.apng")));
        ASSERT_EQ(decodedApng.error, "") << context;
        ASSERT_EQ(decodedApng.milliseconds.size(), static_cast<std::size_t>(frames)) << context;
        EXPECT_EQ(decodedApng.milliseconds.back(), test.lastMilliseconds) << context;
        EXPECT_EQ(decodedApng.plays, test.plays) << context;
    }
}

}  // namespace
