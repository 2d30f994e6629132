#include "gif_fixture.h"

#include <algorithm>
#include <unordered_map>

namespace {

const int maxCodes = 4096;  // codes are at most 12 bits wide

void le16(Bytes &v, unsigned x)
{
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}

void append(Bytes &to, const Bytes &from) { to.insert(to.end(), from.begin(), from.end()); }

int bitsFor(std::size_t entries)
{
    int bits = 1;
    while (bits < 8 && (std::size_t(1) << bits) < entries)
        ++bits;
    return bits;
}

// A table is always stored at its full 2^bits entries, so a short one is
// padded with black and a long one cut.
void putTable(Bytes &out, const std::vector<Rgb> &table, int bits)
{
    const std::size_t entries = std::size_t(1) << bits;
    for (std::size_t i = 0; i < entries; ++i) {
        const Rgb c = i < table.size() ? table[i] : Rgb{};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
}

std::uint8_t tableField(bool present, int bits)
{
    return present ? static_cast<std::uint8_t>(0x80 | ((bits - 1) & 7)) : 0;
}

// The indices in the order they are stored: all width x height of them, a
// short picture padded with 0, interlaced rows in their four passes.
std::vector<std::uint8_t> storedOrder(const GifImage &im)
{
    const std::size_t w = static_cast<std::size_t>(std::max(im.width, 0));
    const int h = std::max(im.height, 0);
    std::vector<std::uint8_t> out;
    out.reserve(w * static_cast<std::size_t>(h));
    auto putRow = [&](int y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * w + x;
            out.push_back(at < im.indices.size() ? im.indices[at] : 0);
        }
    };
    if (!im.interlaced) {
        for (int y = 0; y < h; ++y)
            putRow(y);
        return out;
    }
    static const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto &p : passes)
        for (int y = p[0]; y < h; y += p[1])
            putRow(y);
    return out;
}

}  // namespace

Bytes gifCodes(const std::vector<int> &codes, int codeSize)
{
    const int clear = 1 << codeSize;
    const int firstWidth = codeSize + 1;
    int width = firstWidth, next = clear + 2;
    bool first = true;  // the first code after a clear adds no entry: its successor is not known yet
    Bytes packed;
    std::uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc |= (static_cast<std::uint32_t>(code) & ((1u << width) - 1)) << bits;
        bits += width;
        for (; bits >= 8; bits -= 8, acc >>= 8)
            packed.push_back(static_cast<std::uint8_t>(acc));
        if (code == clear) {
            width = firstWidth;
            next = clear + 2;
            first = true;
            continue;
        }
        if (!first && next < maxCodes)
            ++next;
        first = false;
        // Checked after the first code too: at code size 1 the first free
        // code, 4, already needs 3 bits.
        if (next == 1 << width && width < 12)
            ++width;
    }
    if (bits > 0)
        packed.push_back(static_cast<std::uint8_t>(acc));
    return gifSubBlocks(packed);
}

Bytes gifLzw(const std::vector<std::uint8_t> &indices, int codeSize, int clearEvery, bool deferredClear)
{
    const int clear = 1 << codeSize;
    const int end = clear + 1;
    std::vector<int> codes{clear};
    if (indices.empty()) {
        codes.push_back(end);
        return gifCodes(codes, codeSize);
    }
    // A string is known by its prefix's code and its last index.
    std::unordered_map<int, int> table;
    int next = clear + 2;
    int sinceClear = 0;
    int prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int c = indices[i];
        const int key = prefix << 8 | c;
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        codes.push_back(prefix);
        ++sinceClear;
        // A full table is cleared only after the decoder has filled it too:
        // it adds the last entry on reading this code.
        const bool full = next == maxCodes;
        if (!full)
            table[key] = next++;
        if ((full && !deferredClear) || (clearEvery > 0 && sinceClear >= clearEvery)) {
            codes.push_back(clear);
            table.clear();
            next = clear + 2;
            sinceClear = 0;
        }
        prefix = c;
    }
    codes.push_back(prefix);
    codes.push_back(end);
    return gifCodes(codes, codeSize);
}

Bytes makeGif(const GifFile &gif)
{
    Bytes f{'G', 'I', 'F'};
    f.insert(f.end(), gif.version.begin(), gif.version.end());
    le16(f, static_cast<unsigned>(gif.width));
    le16(f, static_cast<unsigned>(gif.height));
    const bool global = !gif.globalTable.empty();
    const int globalBits = gif.globalTableBits > 0 ? gif.globalTableBits : bitsFor(gif.globalTable.size());
    // The colour resolution nibble follows the table's bits; readers ignore it.
    f.push_back(static_cast<std::uint8_t>(tableField(global, globalBits) | (global ? ((globalBits - 1) & 7) << 4 : 0)));
    f.push_back(static_cast<std::uint8_t>(gif.background));
    f.push_back(0);  // pixel aspect
    if (global)
        putTable(f, gif.globalTable, globalBits);
    if (gif.loop) {
        const std::string app = "NETSCAPE2.0";
        f.insert(f.end(), {0x21, 0xFF, 0x0B});
        f.insert(f.end(), app.begin(), app.end());
        f.insert(f.end(), {0x03, 0x01});
        le16(f, 0);  // loop for ever
        f.push_back(0);
    }
    for (const GifImage &im : gif.images) {
        if (im.control) {
            f.insert(f.end(), {0x21, 0xF9, 0x04});
            f.push_back(static_cast<std::uint8_t>((im.disposal & 7) << 2 | (im.transparentIndex >= 0 ? 1 : 0)));
            le16(f, static_cast<unsigned>(im.delay));
            f.push_back(static_cast<std::uint8_t>(im.transparentIndex >= 0 ? im.transparentIndex : 0));
            f.push_back(0);
        }
        f.push_back(0x2C);
        le16(f, static_cast<unsigned>(im.left));
        le16(f, static_cast<unsigned>(im.top));
        le16(f, static_cast<unsigned>(im.width));
        le16(f, static_cast<unsigned>(im.height));
        const bool local = !im.localTable.empty();
        const int localBits = im.localTableBits > 0 ? im.localTableBits : bitsFor(im.localTable.size());
        f.push_back(static_cast<std::uint8_t>(tableField(local, localBits) | (im.interlaced ? 0x40 : 0)));
        if (local)
            putTable(f, im.localTable, localBits);
        int codeSize = im.codeSize;
        if (codeSize == 0) {
            // Without any table, the fewest bits that hold the indices.
            int tableBits = local ? localBits : global ? globalBits : 1;
            if (!local && !global)
                for (std::uint8_t i : im.indices)
                    tableBits = std::max(tableBits, bitsFor(std::size_t(i) + 1));
            codeSize = std::max(2, tableBits);
        }
        f.push_back(static_cast<std::uint8_t>(codeSize));
        append(f, im.data.empty() ? gifLzw(storedOrder(im), codeSize, im.clearEvery, im.deferredClear) : im.data);
    }
    append(f, gif.beforeTrailer);
    if (gif.trailer)
        f.push_back(0x3B);
    return f;
}

Bytes gifSubBlocks(const Bytes &data)
{
    Bytes out;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
    return out;
}
