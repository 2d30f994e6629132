/*
 * Builds PNG files in memory from samples and header fields. makePng writes the signature and the
 * chunks in file order; unless the test gives its own stream, the image data goes from pngRows,
 * which picks the pixels of each row, through putRow, which packs them, to zlibOf. The header
 * fields are written unchecked, so a test can state values that the data doesn't follow.
 */
#include "png_fixture.h"

#include <algorithm>

#include <zlib.h>

namespace {

void be32(Bytes &v, std::uint32_t x)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        v.push_back(static_cast<std::uint8_t>(x >> shift));
}

// One stored row of the pixels at (x0 + i * dx, y) for x below the width.
void putRow(Bytes &out, const PngFile &s, std::uint32_t y, std::uint32_t x0, std::uint32_t dx)
{
    const unsigned n = pngChannels(s.colourType);
    out.push_back(0);
    unsigned acc = 0, bits = 0;
    for (std::uint32_t x = x0; x < s.width; x += dx)
        for (unsigned c = 0; c < n; ++c) {
            const std::size_t at = (std::size_t(y) * s.width + x) * n + c;
            // Missing samples count as 0, so a test may give a short list or none.
            const unsigned v = at < s.samples.size() ? s.samples[at] : 0;
            if (s.depth == 16) {
                out.push_back(static_cast<std::uint8_t>(v >> 8));
                out.push_back(static_cast<std::uint8_t>(v));
            } else if (s.depth == 8) {
                out.push_back(static_cast<std::uint8_t>(v));
            } else {
                // Samples below 8 bits fill a byte from its high end. Depths 1, 2 and 4 divide 8,
                // so bits lands on 8 exactly.
                acc = (acc << s.depth) | (v & ((1u << s.depth) - 1));
                bits += s.depth;
                if (bits == 8) {
                    out.push_back(static_cast<std::uint8_t>(acc));
                    acc = bits = 0;
                }
            }
        }
    // A row starts on a fresh byte, so the last one is filled up with zero bits: samples 1, 2, 3
    // at depth 2 leave 011011, written as 0x6C.
    if (bits > 0)
        out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
}

} // namespace

unsigned pngChannels(std::uint8_t colourType)
{
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

Bytes pngRows(const PngFile &s)
{
    Bytes out;
    // Any interlace value but 1 gives plain rows, even though the header states that value.
    if (s.interlace != 1) {
        for (std::uint32_t y = 0; y < s.height; ++y)
            putRow(out, s, y, 0, 1);
        return out;
    }
    // Each pass is its first column, first row, column step and row step.
    static const unsigned adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto &a : adam7) {
        // Without this, a pass with no columns would still write a filter byte per row. In a
        // picture 3 wide, the second pass, starting at column 4, is left out. A pass with no rows
        // needs no test, as its loop doesn't run.
        if (s.width <= a[0])
            continue;
        for (std::uint32_t y = a[1]; y < s.height; y += a[3])
            putRow(out, s, y, a[0], a[2]);
    }
    return out;
}

Bytes zlibOf(const Bytes &raw, int level)
{
    // size starts as the worst case for the buffer; compress2 replaces it with the real length, to
    // which out is then cut. A failure, such as a level zlib rejects, gives empty bytes.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

Bytes pngChunk(const std::string &type, const Bytes &data)
{
    Bytes c;
    be32(c, static_cast<std::uint32_t>(data.size()));
    c.insert(c.end(), type.begin(), type.end());
    c.insert(c.end(), data.begin(), data.end());
    // The checksum covers the type and data but not the 4 length bytes.
    be32(c, static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4))));
    return c;
}

Bytes makePng(const PngFile &s)
{
    Bytes f{137, 80, 78, 71, 13, 10, 26, 10};
    auto add = [&f](const Bytes &chunk) { f.insert(f.end(), chunk.begin(), chunk.end()); };
    Bytes ihdr;
    be32(ihdr, s.width);
    be32(ihdr, s.height);
    ihdr.insert(ihdr.end(), {s.depth, s.colourType, s.compression, s.filter, s.interlace});
    add(pngChunk("IHDR", ihdr));
    if (!s.palette.empty()) {
        Bytes plte;
        for (const Rgb &c : s.palette)
            plte.insert(plte.end(), {c.r, c.g, c.b});
        add(pngChunk("PLTE", plte));
    }
    // The tRNS chunk has to follow PLTE and come before the first IDAT.
    if (!s.trns.empty())
        add(pngChunk("tRNS", s.trns));
    for (const PngChunk &c : s.beforeData)
        add(pngChunk(c.type, c.data));
    const Bytes stream = s.stream.empty() ? zlibOf(pngRows(s)) : s.stream;
    // Both ends are clamped to the stream, so a last step or a cut past its end is harmless. Cuts
    // must not go down, or from would lie after to.
    auto part = [&stream](std::size_t from, std::size_t to) {
        return Bytes(stream.begin() + static_cast<long>(std::min(from, stream.size())),
                     stream.begin() + static_cast<long>(std::min(to, stream.size())));
    };
    // For a stream of 30 bytes, cuts 0 and 10 make chunks of 0, 10 and 20 bytes.
    if (!s.idatCuts.empty()) {
        std::size_t at = 0;
        for (std::size_t cut : s.idatCuts) {
            add(pngChunk("IDAT", part(at, cut)));
            at = cut;
        }
        add(pngChunk("IDAT", part(at, stream.size())));
    } else {
        // With idatSize 12, 30 bytes become chunks of 12, 12 and 6. An empty stream makes the step
        // 0 too, but then the loop doesn't run and no IDAT is written.
        const std::size_t step = s.idatSize == 0 ? stream.size() : s.idatSize;
        for (std::size_t at = 0; at < stream.size(); at += step)
            add(pngChunk("IDAT", part(at, at + step)));
    }
    for (const PngChunk &c : s.afterData)
        add(pngChunk(c.type, c.data));
    if (s.iend)
        add(pngChunk("IEND", {}));
    return f;
}
