// The GIF's own LZW coder read back by a strict reader: the stream must open
// with a clear code, stay within the table, close with the end code in its
// last sub-block and then an empty one, and give back exactly the indices;
// and its restart rule pinned by the sizes it gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lzw_coder.h"

namespace {

// GIF image data after the code size byte, decoded; fault says why it is not
// a well-formed stream, empty if it is.
struct StrictRead {
    std::vector<unsigned char> indices;
    std::string fault;
    int clears = 0;  // clear codes read, the first included
};

StrictRead readStrictly(const std::vector<unsigned char> &data, int codeBits) {
    StrictRead read;
    std::vector<unsigned char> bytes;
    std::size_t at = 0;
    for (;;) {
        if (at >= data.size()) {
            read.fault = "no empty sub-block at the end";
            return read;
        }
        std::size_t length = data[at++];
        if (length == 0) {
            break;
        }
        if (at + length > data.size()) {
            read.fault = "a sub-block runs past the end";
            return read;
        }
        bytes.insert(bytes.end(), data.begin() + static_cast<long>(at),
                     data.begin() + static_cast<long>(at + length));
        at += length;
    }
    if (at != data.size()) {
        read.fault = "bytes after the empty sub-block";
        return read;
    }
    const std::uint32_t clear = 1u << codeBits;
    const std::uint32_t end = clear + 1;
    std::vector<std::vector<unsigned char>> table;
    auto reset = [&] {
        table.assign(clear + 2, {});
        for (std::uint32_t i = 0; i < clear; ++i) {
            table[i] = {static_cast<unsigned char>(i)};
        }
    };
    reset();
    int width = codeBits + 1;
    std::size_t bit = 0;
    std::vector<unsigned char> previous;
    bool first = true;
    for (;;) {
        if (bit + static_cast<std::size_t>(width) > bytes.size() * 8) {
            read.fault = "no end code";
            return read;
        }
        std::uint32_t code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            code |= static_cast<std::uint32_t>(bytes[bit / 8] >> (bit % 8) & 1) << i;
        }
        if (first && code != clear) {
            read.fault = "no clear code first";
            return read;
        }
        first = false;
        if (code == clear) {
            ++read.clears;
            reset();
            width = codeBits + 1;
            previous.clear();
            continue;
        }
        if (code == end) {
            break;
        }
        std::vector<unsigned char> string;
        if (code < table.size() && (code < clear || code > end)) {
            string = table[code];
        } else if (code == table.size() && !previous.empty()) {
            string = previous;
            string.push_back(previous[0]);
        } else {
            read.fault = "code " + std::to_string(code) + " beyond the table";
            return read;
        }
        if (!previous.empty() && table.size() < 4096) {
            std::vector<unsigned char> added = previous;
            added.push_back(string[0]);
            table.push_back(added);
        }
        if (table.size() == (1u << width) && width < 12) {
            ++width;
        }
        read.indices.insert(read.indices.end(), string.begin(), string.end());
        previous = string;
    }
    // Only the padding of the last byte may follow the end code.
    if ((bit + 7) / 8 != bytes.size() || (bit % 8 != 0 && bytes.back() >> (bit % 8) != 0)) {
        read.fault = "bits after the end code";
    }
    return read;
}

// count indices below 2^codeBits from a fixed generator: runs of `run`
// equal pixels, the colours of rows of `period` pixels repeating; from
// `switchAt` on, another such row.
std::vector<unsigned char> pattern(std::size_t count, int codeBits, int run, int period,
                                   std::size_t switchAt) {
    std::vector<unsigned char> indices(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t state = static_cast<std::uint32_t>(i / static_cast<std::size_t>(run) %
                                                             static_cast<std::size_t>(period) +
                                                         (i < switchAt ? 0 : 100000));
        for (int round = 0; round < 3; ++round) {
            state = state * 1103515245u + 12345u;
        }
        indices[i] = static_cast<unsigned char>((state >> 16) % (1u << codeBits));
    }
    return indices;
}

// count indices below 2^5 repeating a row of 256 noise pixels, every eighth
// pixel from `switchAt` on fresh noise instead: a picture that moves on only
// in part, where the restart's window and bound decide when it starts over.
std::vector<unsigned char> partlyNew(std::size_t count, std::size_t switchAt) {
    std::vector<unsigned char> indices(count);
    for (std::size_t i = 0; i < count; ++i) {
        bool fresh = i >= switchAt && i % 8 == 0;
        std::uint32_t state = static_cast<std::uint32_t>(fresh ? i : i % 256);
        for (int round = 0; round < 3; ++round) {
            state = state * 1103515245u + 12345u;
        }
        indices[i] = static_cast<unsigned char>((state >> 16) % 32);
    }
    return indices;
}

TEST(LzwCoder, StreamsReadBackStrictlyAndPinnedInSize) {
    struct Case {
        const char *name;
        int codeBits;
        std::vector<unsigned char> indices;
        int clears;         // 1: the table never started over
        std::size_t bytes;  // the stream's length, pinned
    };
    const std::size_t never = SIZE_MAX;
    const Case cases[] = {
        {"empty", 2, {}, 1, 3},
        {"one pixel", 2, {3}, 1, 4},
        {"one colour, long", 2, std::vector<unsigned char>(5000, 1), 1, 79},
        {"repeating rows of noise, the table filled and kept", 8, pattern(60000, 8, 1, 997, never),
         1, 17981},
        {"rows that change half-way, the table started over", 5, pattern(160000, 5, 1, 256, 80000),
         2, 12832},
        {"runs of colour", 4, pattern(30000, 4, 7, 64, never), 1, 3430},
        // 1.1 or 1.3 for the bound, or windows of 1024 or 4096 pixels, give
        // 39163 to 40370 bytes here.
        {"rows that partly change", 5, partlyNew(160000, 60000), 2, 38987},
    };
    for (const Case &test : cases) {
        std::vector<unsigned char> stream;
        appendKeptTableCodes(test.indices, test.codeBits, stream);
        StrictRead read = readStrictly(stream, test.codeBits);
        EXPECT_EQ(read.fault, "") << test.name;
        EXPECT_TRUE(read.indices == test.indices) << test.name;
        EXPECT_EQ(read.clears, test.clears) << test.name;
        // The restart rule (its window and bound) decides these lengths.
        EXPECT_EQ(stream.size(), test.bytes) << test.name;
    }
}

// The reader is as strict as it claims: streams that a lenient decoder
// would take.
TEST(LzwCoder, TheStrictReaderRefusesMalformedStreams) {
    // codeBits 2: clear 4, end 5, three-bit codes; clear, 1, 2 then end
    // packs as 100 001 010 101 from the low bit up.
    const std::vector<unsigned char> good = {2, 0x8c, 0x0a, 0};
    ASSERT_EQ(readStrictly(good, 2).fault, "");
    EXPECT_EQ(readStrictly(good, 2).indices, (std::vector<unsigned char>{1, 2}));
    struct Case {
        const char *name;
        std::vector<unsigned char> data;
        const char *fault;
    };
    const Case cases[] = {
        {"no end code", {1, 0x8c, 0}, "no end code"},
        {"no clear code first", {2, 0x89, 0x0a, 0}, "no clear code first"},
        {"no empty sub-block", {2, 0x8c, 0x0a}, "no empty sub-block at the end"},
        {"a byte after the end", {3, 0x8c, 0x0a, 0x00, 0}, "bits after the end code"},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(readStrictly(test.data, 2).fault, test.fault) << test.name;
    }
}

}  // namespace
