// The table is a hash of (prefix code, pixel) keys stamped with a
// generation, so starting over costs nothing; the codes go out low bit first
// in growing widths, packed into GIF's sub-blocks.
#include "lzw_coder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// The LZW code table of a GIF frame: codes for strings of pixels, looked up
// by the string's code before the last pixel and that pixel. A new
// generation empties it without clearing memory.
class LzwTable {
public:
    explicit LzwTable(int codeBits) : clearCode(1u << codeBits), next(clearCode + 2) {}

    // The code of prefix followed by pixel, or -1 with the slot to add it at.
    int find(std::uint32_t prefix, std::uint32_t pixel, std::size_t &slot) {
        std::uint32_t key = prefix << 8 | pixel;
        slot = (key * 2654435761u) >> 19 & (slots - 1);
        while (stamps[slot] == generation) {
            if (keys[slot] == key) {
                return codes[slot];
            }
            slot = (slot + 1) & (slots - 1);
        }
        keys[slot] = key;
        return -1;
    }

    // Gives the string found missing at slot the next code, while there is one.
    void add(std::size_t slot) {
        if (full()) {
            return;
        }
        stamps[slot] = generation;
        codes[slot] = static_cast<std::uint16_t>(next++);
    }

    bool full() const { return next == 4096; }
    std::uint32_t nextCode() const { return next; }

    void restart() {
        ++generation;
        next = clearCode + 2;
    }

    const std::uint32_t clearCode;

private:
    static constexpr std::size_t slots = 1 << 13;  // twice the codes, for short probes
    std::vector<std::uint32_t> keys = std::vector<std::uint32_t>(slots);
    std::vector<std::uint16_t> codes = std::vector<std::uint16_t>(slots);
    std::vector<std::uint32_t> stamps = std::vector<std::uint32_t>(slots, 0);
    std::uint32_t generation = 1;
    std::uint32_t next;
};

// Codes of growing width packed from the low bit up into sub-blocks of at
// most 255 bytes, as GIF's image data holds them.
class CodeBlocks {
public:
    explicit CodeBlocks(std::vector<unsigned char> &into) : out(into) {}

    void put(std::uint32_t code, int width) {
        buffer |= code << count;
        count += width;
        bits += static_cast<unsigned>(width);
        while (count >= 8) {
            block.push_back(static_cast<unsigned char>(buffer & 0xff));
            buffer >>= 8;
            count -= 8;
            if (block.size() == 255) {
                flush();
            }
        }
    }

    // The last bits, the last block and the empty block that ends the data.
    void finish() {
        if (count > 0) {
            block.push_back(static_cast<unsigned char>(buffer & 0xff));
        }
        flush();
        out.push_back(0);
    }

    unsigned long long written() const { return bits; }

private:
    void flush() {
        if (!block.empty()) {
            out.push_back(static_cast<unsigned char>(block.size()));
            out.insert(out.end(), block.begin(), block.end());
            block.clear();
        }
    }

    std::vector<unsigned char> &out;
    std::vector<unsigned char> block;
    std::uint32_t buffer = 0;
    int count = 0;
    unsigned long long bits = 0;
};

}  // namespace

void appendKeptTableCodes(const std::vector<unsigned char> &indices, int codeBits,
                          std::vector<unsigned char> &out) {
    LzwTable table(codeBits);
    CodeBlocks codes(out);
    int width = codeBits + 1;
    codes.put(table.clearCode, width);
    const std::size_t window = 2048;
    std::size_t windowPixels = 0;
    unsigned long long windowStart = 0;
    double best = 0;
    std::uint32_t prefix = indices.empty() ? 0 : indices[0];
    for (std::size_t at = 1; at < indices.size(); ++at) {
        std::size_t slot = 0;
        int found = table.find(prefix, indices[at], slot);
        if (found >= 0) {
            prefix = static_cast<std::uint32_t>(found);
        } else {
            codes.put(prefix, width);
            bool wasFull = table.full();
            table.add(slot);
            if (table.nextCode() > (1u << width) && width < 12) {
                ++width;
            }
            if (table.full() && !wasFull) {
                windowPixels = 0;
                windowStart = codes.written();
                best = 0;
            }
            prefix = indices[at];
        }
        if (!table.full() || ++windowPixels < window) {
            continue;
        }
        double rate =
            static_cast<double>(codes.written() - windowStart) / static_cast<double>(window);
        if (best > 0 && rate > 1.2 * best) {
            // The pixel just read starts the new table's first string.
            codes.put(prefix, width);
            codes.put(table.clearCode, width);
            table.restart();
            width = codeBits + 1;
            if (++at == indices.size()) {
                codes.put(table.clearCode + 1, width);
                codes.finish();
                return;
            }
            prefix = indices[at];
        } else {
            best = best > 0 ? std::min(best, rate) : rate;
            windowPixels = 0;
            windowStart = codes.written();
        }
    }
    if (!indices.empty()) {
        codes.put(prefix, width);
    }
    codes.put(table.clearCode + 1, width);
    codes.finish();
}
