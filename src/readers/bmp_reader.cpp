#include "bmp_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bmp_copy.h"
#include "bmp_layouts.h"
#include "bmp_rle.h"
#include "bytes.h"
#include "reader_limits.h"
#include "transparency.h"

namespace {

enum Compression : std::uint32_t {
    bi_rgb = 0,
    bi_rle8 = 1,
    bi_rle4 = 2,
    bi_bitfields = 3,
    bi_alphabitfields = 6,  // Windows CE: four masks after a 40-byte header
    os2_rle24 = 0x10004,    // OS/2 2.x's 4, kept apart from Windows' 4 (JPEG)
};

const std::size_t infoHeaderSize = 40;

bool isOs2v2Header(std::uint32_t size) { return size >= 16 && size <= 64 && !isWindowsBmpHeader(size); }

bool isCompressionRead(std::uint32_t compression)
{
    return compression == bi_rgb || compression == bi_rle8 || compression == bi_rle4 || compression == bi_bitfields ||
           compression == bi_alphabitfields || compression == os2_rle24;
}

bool bitCountFits(unsigned bits, std::uint32_t compression)
{
    switch (compression) {
    case bi_rgb:
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
    case bi_rle8:
        return bits == 8;
    case bi_rle4:
        return bits == 4;
    case bi_bitfields:
    case bi_alphabitfields:
        return bits == 16 || bits == 32;
    case os2_rle24:
        return bits == 24;
    default:
        return false;
    }
}

// OS/2 1.x: 16-bit sizes, no compression, 3-byte palette entries.
void readCoreHeader(const unsigned char *h, BmpHeader &out)
{
    out.storedWidth = readLe16(h + 4);
    out.storedHeight = readLe16(h + 6);
    out.bitCount = readLe16(h + 10);
    out.paletteEntrySize = 3;
}

// Windows' info header and the longer ones after it, and OS/2 2.x's of 16
// to 64 bytes: the fields as far as the header holds them.
void readInfoHeader(const unsigned char *h, std::uint32_t size, BmpHeader &out)
{
    out.storedWidth = static_cast<std::int32_t>(readLe32(h + 4));
    out.storedHeight = static_cast<std::int32_t>(readLe32(h + 8));
    out.bitCount = readLe16(h + 14);
    out.storedCompression = size >= 20 ? readLe32(h + 16) : 0;
    out.colorsUsed = size >= 36 ? readLe32(h + 32) : 0;
}

// The compression as the copy names it: OS/2 2.x uses 3 for Huffman, which
// we do not read, and 4 for RLE24, which Windows uses for JPEG.
BmpRefusal readCompression(BmpHeader &out)
{
    out.compression = out.storedCompression;
    if (isOs2v2Header(out.headerSize) && out.compression > bi_rle4) {
        if (out.compression != 4)
            return BmpRefusal::compression;
        out.compression = os2_rle24;
    } else if (out.compression == os2_rle24) {
        return BmpRefusal::compression;  // our own tag, not a value any header may state
    }
    return BmpRefusal::none;
}

// The picture's size, and whether its compression and bit count are read together.
BmpRefusal readPicture(BmpHeader &out)
{
    std::int64_t height = out.storedHeight;
    out.topDown = height < 0;
    if (out.topDown)
        height = -height;
    if (!pictureFits(out.storedWidth, height))
        return BmpRefusal::pictureSize;
    if (!isCompressionRead(out.compression))
        return BmpRefusal::compression;
    if (!bitCountFits(out.bitCount, out.compression))
        return BmpRefusal::bitCount;
    if (out.topDown && (out.compression == bi_rle8 || out.compression == bi_rle4 || out.compression == os2_rle24))
        return BmpRefusal::topDownRle;
    out.width = static_cast<std::uint32_t>(out.storedWidth);
    out.height = static_cast<std::uint32_t>(height);
    return BmpRefusal::none;
}

// The bit-field masks: inside a header of 52 bytes or more (with alpha from
// 56 on: V4, V5), after a 40-byte one (with Windows CE's alpha as the
// fourth). headersEnd moves past masks that follow the header.
BmpRefusal readMasks(const std::vector<unsigned char> &file, BmpHeader &out, std::size_t &headersEnd)
{
    const unsigned char *masks = file.data() + bmpFileHeaderSize + infoHeaderSize;
    const bool alphaBitFields = out.compression == bi_alphabitfields;
    if (out.headerSize == infoHeaderSize)
        headersEnd += alphaBitFields ? 16 : 12;
    if (file.size() < headersEnd)
        return BmpRefusal::masksCut;
    out.masks = {readLe32(masks), readLe32(masks + 4), readLe32(masks + 8)};
    if (out.headerSize >= 56 || (out.headerSize == infoHeaderSize && alphaBitFields))
        out.alphaMask = readLe32(masks + 12);
    out.compression = bi_bitfields;  // the copy carries no alpha, so no mask for it
    return BmpRefusal::none;
}

// Where the palette and the pixel data lie, between the headers' end and the file's.
BmpRefusal readPlaces(const std::vector<unsigned char> &file, BmpHeader &out, std::size_t headersEnd)
{
    if (out.offBits < headersEnd)
        return BmpRefusal::offsetInHeaders;
    if (out.offBits > file.size())
        return BmpRefusal::offsetPastEnd;
    out.dataStart = out.offBits;
    // Uncompressed rows with not one byte of them in the file are only a
    // claim: a bare header must not cost the memory of a whole picture.
    if ((out.compression == bi_rgb || out.compression == bi_bitfields) && out.offBits == file.size())
        return BmpRefusal::noPixelData;
    out.paletteStart = headersEnd;
    if (out.bitCount <= 8) {
        const std::size_t full = std::size_t(1) << out.bitCount;
        const std::size_t room = (out.offBits - headersEnd) / out.paletteEntrySize;
        const std::size_t entries = out.colorsUsed == 0 || out.colorsUsed > full ? full : out.colorsUsed;
        out.paletteEntries = std::min(entries, room);
    }
    return BmpRefusal::none;
}

// The length of the stream when the library's own decoder can follow it
// without leaving the picture: every run and absolute block ends within
// its row, no delta leaves the picture, and the stream ends (end of bitmap,
// or the last row's end of line) before the data does. 0 otherwise.
std::size_t cleanRleLength(const BmpHeader &bmp, const unsigned char *begin, const unsigned char *end)
{
    const std::size_t w = bmp.width, h = bmp.height;
    const bool four = bmp.compression == bi_rle4;
    std::size_t x = 0, y = 0;
    for (const unsigned char *p = begin; end - p >= 2;) {
        const unsigned count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            if (x + count > w)
                return 0;
            x += count;
        } else if (value == 0) {
            x = 0;
            if (++y == h)
                return static_cast<std::size_t>(p - begin);
        } else if (value == 1) {
            return static_cast<std::size_t>(p - begin);
        } else if (value == 2) {
            if (end - p < 2)
                return 0;
            x += p[0];
            y += p[1];
            p += 2;
            if (x > w || y >= h)
                return 0;
        } else {
            const std::size_t padded = ((four ? (value + 1) / 2 : value) + 1) & ~std::size_t(1);
            if (x + value > w || static_cast<std::size_t>(end - p) < padded)
                return 0;
            x += value;
            p += padded;
        }
    }
    return 0;
}

// Decodes RLE8 or RLE4 into one index per pixel, rows in file order
// (bottom row first), dropping whatever falls outside the picture.
std::vector<unsigned char> decodeRle(const BmpHeader &bmp, const unsigned char *p, const unsigned char *end)
{
    const std::size_t w = bmp.width, h = bmp.height;
    std::vector<unsigned char> pixels(w * h, 0);
    const bool four = bmp.compression == bi_rle4;
    walkRle(p, end, h, 1, [four](std::size_t n) { return four ? (n + 1) / 2 : n; },
            [&](std::size_t x, std::size_t y, std::size_t n, const unsigned char *data, std::size_t held, bool run) {
                if (!run)
                    n = four ? std::min(n, held * 2) : held;
                if (x >= w)
                    return;
                unsigned char *at = pixels.data() + y * w + x;
                const std::size_t kept = std::min(n, w - x);
                for (std::size_t i = 0; i < kept; ++i) {
                    const unsigned char byte = data[run ? 0 : four ? i / 2 : i];
                    at[i] = four ? static_cast<unsigned char>(i % 2 ? byte & 15 : byte >> 4) : byte;
                }
            });
    return pixels;
}

// A stream the library's RLE8 decoder cannot misread: plain runs that
// never pass the row end, one end-of-line per row, and end-of-bitmap last.
void encodeRle8(const BmpHeader &bmp, const std::vector<unsigned char> &pixels, std::vector<unsigned char> &out)
{
    const std::size_t w = bmp.width;
    for (std::size_t y = 0; y < bmp.height; ++y) {
        const unsigned char *row = pixels.data() + y * w;
        std::size_t length = w;
        while (length > 0 && row[length - 1] == 0)  // the library clears to 0
            --length;
        for (std::size_t x = 0; x < length;) {
            std::size_t run = 1;
            while (x + run < length && run < 255 && row[x + run] == row[x])
                ++run;
            out.push_back(static_cast<unsigned char>(run));
            out.push_back(row[x]);
            x += run;
        }
        out.push_back(0);
        out.push_back(y + 1 < bmp.height ? 0 : 1);
    }
}

std::size_t rowBytes(const BmpHeader &bmp) { return bmpRowBytes(bmp.width, bmp.bitCount); }

// Uncompressed rows, bottom row first, padded with zeros where the file is short.
void copyRows(const BmpHeader &bmp, const std::vector<unsigned char> &file, std::vector<unsigned char> &out)
{
    const std::size_t stride = rowBytes(bmp);
    const std::size_t start = out.size();
    out.resize(start + stride * bmp.height, 0);
    const std::size_t available = file.size() - bmp.dataStart;
    for (std::size_t row = 0; row < bmp.height; ++row) {
        const std::size_t from = row * stride;
        if (from >= available)
            break;
        const std::size_t target = bmp.topDown ? bmp.height - 1 - row : row;
        std::memcpy(out.data() + start + target * stride, file.data() + bmp.dataStart + from,
                    std::min(stride, available - from));
    }
}

// The bit count of the uncompressed rows that a layout the library's
// decoder has no case for is repacked into; 0 when the library reads the
// layout as it is.
unsigned repackedBitCount(const BmpHeader &bmp)
{
    if (bmp.compression == os2_rle24 || bmp.bitCount == 64 ||
        (bmp.compression == bi_bitfields && !libraryReadsMasks(bmp.bitCount, bmp.masks)))
        return 24;
    return bmp.bitCount == 2 ? 4 : 0;
}

// Appends the rows of repackedBitCount(bmp) bits for the layout the file stores.
void repackRows(const BmpHeader &bmp, const std::vector<unsigned char> &file, std::vector<unsigned char> &out)
{
    const unsigned char *data = file.data() + bmp.dataStart;
    const StoredPixels in{data, file.size() - bmp.dataStart, bmp.width, bmp.height, bmp.bitCount, bmp.topDown};
    if (bmp.compression == os2_rle24)
        decodeRle24(bmp.width, bmp.height, data, file.data() + file.size(), out);
    else if (bmp.bitCount == 2)
        unpackTwoBits(in, out);
    else if (bmp.bitCount == 64)
        repackSixtyFourBits(in, out);
    else
        repackBitFields(in, bmp.masks, out);
}

// The file's palette entries (blue, green, red as stored) as the copy's
// (red, green, blue), black past them.
void copyPalette(const BmpHeader &bmp, const std::vector<unsigned char> &file, unsigned char palette[768])
{
    for (std::size_t i = 0; i < bmp.paletteEntries; ++i) {
        const unsigned char *e = file.data() + bmp.paletteStart + i * bmp.paletteEntrySize;
        palette[3 * i] = e[2];
        palette[3 * i + 1] = e[1];
        palette[3 * i + 2] = e[0];
    }
}

// An RLE8 or RLE4 picture: a clean stream goes to the library as it is;
// any other is rewritten as RLE8.
void putRle(const BmpHeader &bmp, const std::vector<unsigned char> &file, BmpCopyPixels pixels,
            const unsigned char *palette, std::vector<unsigned char> &copy)
{
    const unsigned char *stream = file.data() + bmp.dataStart, *streamEnd = file.data() + file.size();
    if (const std::size_t cleanLength = cleanRleLength(bmp, stream, streamEnd)) {
        putBmpCopyHeaders(copy, pixels, cleanLength, palette);
        copy.insert(copy.end(), stream, stream + cleanLength);
        return;
    }
    std::vector<unsigned char> rewritten;
    encodeRle8(bmp, decodeRle(bmp, stream, streamEnd), rewritten);
    pixels.bitCount = 8;
    pixels.compression = bi_rle8;
    putBmpCopyHeaders(copy, pixels, rewritten.size(), palette);
    copy.insert(copy.end(), rewritten.begin(), rewritten.end());
}

} // namespace

const char *refusalName(BmpRefusal reason)
{
    switch (reason) {
    case BmpRefusal::none: return "none";
    case BmpRefusal::notBmp: return "notBmp";
    case BmpRefusal::headerSize: return "headerSize";
    case BmpRefusal::headerCut: return "headerCut";
    case BmpRefusal::compression: return "compression";
    case BmpRefusal::pictureSize: return "pictureSize";
    case BmpRefusal::bitCount: return "bitCount";
    case BmpRefusal::topDownRle: return "topDownRle";
    case BmpRefusal::masksCut: return "masksCut";
    case BmpRefusal::offsetInHeaders: return "offsetInHeaders";
    case BmpRefusal::offsetPastEnd: return "offsetPastEnd";
    case BmpRefusal::noPixelData: return "noPixelData";
    case BmpRefusal::pngInside: return "pngInside";
    case BmpRefusal::pngSize: return "pngSize";
    }
    return "?";
}

BmpRefusal readBmpHeader(const std::vector<unsigned char> &file, BmpHeader &out)
{
    const unsigned char *d = file.data();
    if (file.size() < bmpFileHeaderSize + 4 || d[0] != 'B' || d[1] != 'M')
        return BmpRefusal::notBmp;
    out.offBits = readLe32(d + 10);
    out.headerSize = readLe32(d + 14);
    if (!(out.headerSize == 12 || isWindowsBmpHeader(out.headerSize) || isOs2v2Header(out.headerSize)))
        return BmpRefusal::headerSize;
    if (file.size() < bmpFileHeaderSize + out.headerSize)
        return BmpRefusal::headerCut;
    if (out.headerSize == 12)
        readCoreHeader(d + bmpFileHeaderSize, out);
    else
        readInfoHeader(d + bmpFileHeaderSize, out.headerSize, out);
    return BmpRefusal::none;
}

BmpRefusal parseBmp(const std::vector<unsigned char> &file, BmpHeader &out)
{
    BmpRefusal refused = readBmpHeader(file, out);
    if (refused == BmpRefusal::none)
        refused = readCompression(out);
    if (refused == BmpRefusal::none)
        refused = readPicture(out);
    std::size_t headersEnd = bmpFileHeaderSize + out.headerSize;
    if (refused == BmpRefusal::none && (out.compression == bi_bitfields || out.compression == bi_alphabitfields))
        refused = readMasks(file, out, headersEnd);
    if (refused == BmpRefusal::none)
        refused = readPlaces(file, out, headersEnd);
    return refused;
}

BmpRefusal copyBmp(const BmpHeader &bmp, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy,
                   Transparency &transparent)
{
    if (bmp.alphaMask != 0) {
        const StoredPixels in{file.data() + bmp.dataStart, file.size() - bmp.dataStart, bmp.width, bmp.height,
                              bmp.bitCount, bmp.topDown};
        findBitFieldAlpha(in, bmp.alphaMask, transparent);
    }
    BmpCopyPixels pixels;
    pixels.width = bmp.width;
    pixels.height = bmp.height;
    pixels.bitCount = bmp.bitCount;
    pixels.compression = bmp.compression;
    pixels.masks[0] = bmp.masks.red;
    pixels.masks[1] = bmp.masks.green;
    pixels.masks[2] = bmp.masks.blue;
    unsigned char palette[768] = {};
    copyPalette(bmp, file, palette);
    // A layout the library has no case for reaches it as plain rows.
    if (const unsigned repackedBits = repackedBitCount(bmp); repackedBits > 0) {
        pixels.bitCount = repackedBits;
        pixels.compression = bi_rgb;
        putBmpCopyHeaders(copy, pixels, bmpRowBytes(bmp.width, repackedBits) * bmp.height, palette);
        repackRows(bmp, file, copy);
    } else if (bmp.compression == bi_rle8 || bmp.compression == bi_rle4) {
        putRle(bmp, file, pixels, palette, copy);
    } else {
        putBmpCopyHeaders(copy, pixels, rowBytes(bmp) * bmp.height, palette);
        copyRows(bmp, file, copy);
    }
    return BmpRefusal::none;
}
