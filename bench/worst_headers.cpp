// Writes into FOLDER the costliest small files we know of for each format:
// headers that claim the largest pictures the limits let through (and a few
// just past them), with one byte of pixel data or none, rows cut short by
// the end of the file, and files of the largest accepted size.
// bench/peak_memory loads each one and reports the peak memory it cost.
// Usage: worst_headers FOLDER
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "bytes.h"
#include "reader_limits.h"

namespace {

using Bytes = std::vector<unsigned char>;

const std::uint32_t side = 8192;                                   // side x side = maxPixels
const std::uint32_t tallWidth = static_cast<std::uint32_t>(maxPixels / maxRows);  // x maxRows = maxPixels

// Channel masks: 5-6-5 (which the library reads itself) unless told.
struct Masks {
    std::uint32_t red = 0xF800, green = 0x07E0, blue = 0x001F;
};

// A BMP: palette entries and (for bit fields) masks after the header, then
// data. headerSize 40 is Windows' header, any other size under 64 an OS/2
// 2.x one, where compression 4 means RLE24.
Bytes bmp(std::uint32_t w, std::uint32_t h, unsigned bits, std::uint32_t compression, const Bytes &data,
          std::uint32_t gap = 0, Masks masks = {}, std::uint32_t headerSize = 40)
{
    const std::uint32_t colours = bits <= 8 ? 1u << bits : 0;
    const std::uint32_t extra = compression == 3 ? 12 : colours * 4;
    const std::uint32_t offBits = 14 + headerSize + extra + gap;
    Bytes b{'B', 'M'};
    putLe32(b, offBits + static_cast<std::uint32_t>(data.size()));
    putLe32(b, 0);
    putLe32(b, offBits);
    putLe32(b, headerSize);
    putLe32(b, w);
    putLe32(b, h);
    putLe16(b, 1);
    putLe16(b, bits);
    putLe32(b, compression);
    for (int i = 0; i < 3; ++i)  // image size, resolution
        putLe32(b, 0);
    putLe32(b, colours);
    putLe32(b, 0);
    b.resize(14 + headerSize, 0);
    if (compression == 3) {
        putLe32(b, masks.red);
        putLe32(b, masks.green);
        putLe32(b, masks.blue);
    } else {
        for (std::uint32_t i = 0; i < colours; ++i)
            b.insert(b.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i * 3), static_cast<unsigned char>(i * 7), 0});
    }
    b.resize(b.size() + gap, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A file of the largest size read holding the whole picture: a BMP of
// uncompressed rows (bits per pixel, masks) after a gap that fills the rest.
Bytes bmpLargestFile(std::uint32_t w, std::uint32_t h, unsigned bits, std::uint32_t compression, Masks masks = {})
{
    const std::size_t rows = std::size_t(h) * ((std::uint64_t(w) * bits + 31) / 32 * 4);
    const std::size_t headers = bmp(w, h, bits, compression, {}, 0, masks).size();
    return bmp(w, h, bits, compression, Bytes(rows, 0x5A), static_cast<std::uint32_t>(maxFileBytes - headers - rows), masks);
}

Bytes tga(unsigned type, std::uint32_t w, std::uint32_t h, unsigned bits, const Bytes &data)
{
    const bool mapped = (type & 3) == 1;
    Bytes b{0, static_cast<unsigned char>(mapped ? 1 : 0), static_cast<unsigned char>(type)};
    putLe16(b, 0);
    putLe16(b, mapped ? 256 : 0);
    b.push_back(mapped ? 24 : 0);
    putLe16(b, 0);
    putLe16(b, 0);
    putLe16(b, w);
    putLe16(b, h);
    b.push_back(static_cast<unsigned char>(bits));
    b.push_back(0);
    if (mapped)
        for (unsigned i = 0; i < 256 * 3; ++i)
            b.push_back(static_cast<unsigned char>(i));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes pcx(std::uint32_t w, std::uint32_t h, unsigned planes, const Bytes &data)
{
    Bytes b{10, 5, 1, 8};
    putLe16(b, 0);
    putLe16(b, 0);
    putLe16(b, w - 1);
    putLe16(b, h - 1);
    putLe16(b, 72);
    putLe16(b, 72);
    b.resize(65, 0);
    b.push_back(static_cast<unsigned char>(planes));
    putLe16(b, w + w % 2 > 0xFFFF ? 0xFFFF : w + w % 2);
    putLe16(b, 1);
    b.resize(128, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Repeats unit after head as often as fits, then adds tail: a file within a
// unit's length of the largest size read.
Bytes fillToLimit(Bytes file, const Bytes &unit, const Bytes &tail = {})
{
    file.reserve(maxFileBytes);
    while (file.size() + unit.size() + tail.size() <= maxFileBytes)
        file.insert(file.end(), unit.begin(), unit.end());
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

// Every pixel a run of its own, alternating colours, each row ended, but
// not the last: a stream that must be decoded and rewritten, at its largest.
Bytes unendedRows(std::uint32_t w, std::uint32_t h)
{
    Bytes b;
    b.reserve(std::size_t(w + 1) * 2 * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x)
            b.insert(b.end(), {1, static_cast<unsigned char>(1 + x % 2)});
        if (y + 1 < h)
            b.insert(b.end(), {0, 0});
    }
    return b;
}

// The same for RLE24: every pixel a run of its own, each row ended, but
// not the last.
Bytes unendedRows24(std::uint32_t w, std::uint32_t h)
{
    Bytes b;
    b.reserve((std::size_t(w) * 4 + 2) * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x)
            b.insert(b.end(), {1, static_cast<unsigned char>(x), static_cast<unsigned char>(y), 0x5A});
        if (y + 1 < h)
            b.insert(b.end(), {0, 0});
    }
    return b;
}

void pngChunk(Bytes &png, const char *type, const Bytes &data)
{
    putBe32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBe32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// The bytes a PNG's image data inflates to: a filter byte and the packed
// samples of every row, pass after pass when interlaced.
std::uint64_t pngRawSize(std::uint64_t w, std::uint64_t h, unsigned bitsPerPixel, bool adam7)
{
    auto rows = [&](std::uint64_t pw, std::uint64_t ph) { return pw && ph ? ph * (1 + (pw * bitsPerPixel + 7) / 8) : 0; };
    if (!adam7)
        return rows(w, h);
    static const unsigned passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto &p : passes)
        total += rows(w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0, h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0);
    return total;
}

// Image data of zero samples: deflated (a small file claiming the whole
// picture), or stored after empty stored blocks that fill the file to
// the largest size read (so that the reader's copy is as large as can be).
Bytes zeroStream(std::uint64_t raw, bool largest, std::size_t fileSoFar)
{
    static const Bytes zeros(1 << 20, 0);
    Bytes out;
    if (!largest) {
        z_stream z{};
        deflateInit(&z, 9);
        unsigned char block[1 << 16];
        std::uint64_t left = raw;
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
            z.next_in = const_cast<unsigned char *>(zeros.data());
            z.avail_in = static_cast<uInt>(n);
            left -= n;
            do {
                z.next_out = block;
                z.avail_out = sizeof block;
                status = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
                out.insert(out.end(), block, block + (sizeof block - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        return out;
    }
    out = {0x78, 0x01};
    const std::uint64_t storedBlocks = (raw + 65534) / 65535;
    // With a chunk head and CRC per MiB of stream, and IEND.
    const std::size_t need = fileSoFar + 2 + storedBlocks * 5 + raw + 4 + 12 * (maxFileBytes / (1 << 20) + 2) + 12;
    const std::size_t empties = need < maxFileBytes ? (maxFileBytes - need) / 5 : 0;
    out.reserve(need + empties * 5);
    for (std::size_t i = 0; i < empties; ++i)
        out.insert(out.end(), {0, 0, 0, 0xFF, 0xFF});
    uLong adler = adler32(0, nullptr, 0);
    for (std::uint64_t left = raw; left > 0;) {
        const unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(left, 65535));
        left -= n;
        out.push_back(left == 0 ? 1 : 0);
        putLe16(out, n);
        putLe16(out, ~n);
        out.insert(out.end(), zeros.begin(), zeros.begin() + n);
        adler = adler32(adler, zeros.data(), n);
    }
    putBe32(out, static_cast<std::uint32_t>(adler));
    return out;
}

// A PNG of zero samples. Colour type 3 gets a palette and a tRNS (which
// the library's add-on reads at 32 bits per pixel).
Bytes png(std::uint32_t w, std::uint32_t h, unsigned depth, unsigned colourType, bool adam7, bool largest = false,
          bool headerOnly = false)
{
    Bytes b{137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    putBe32(ihdr, w);
    putBe32(ihdr, h);
    ihdr.insert(ihdr.end(), {static_cast<unsigned char>(depth), static_cast<unsigned char>(colourType), 0, 0,
                             static_cast<unsigned char>(adam7 ? 1 : 0)});
    pngChunk(b, "IHDR", ihdr);
    if (headerOnly)
        return b;
    if (colourType == 3) {
        pngChunk(b, "PLTE", Bytes(3u << depth, 0x5A));
        pngChunk(b, "tRNS", Bytes(1, 0));
    }
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const Bytes stream = zeroStream(pngRawSize(w, h, channels * depth, adam7), largest, b.size());
    for (std::size_t at = 0; at < stream.size(); at += 1 << 20)
        pngChunk(b, "IDAT", Bytes(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(std::min(stream.size(), at + (1 << 20)))));
    pngChunk(b, "IEND", {});
    return b;
}

// An LBM: a FORM of type ("ILBM" or "PBM "), its BMHD, CAMG when modes is
// not 0, a chunk of filler bytes before BODY when filler is not 0, and BODY.
Bytes lbm(const char *type, std::uint32_t w, std::uint32_t h, unsigned planes, unsigned compression, std::uint32_t modes,
          const Bytes &body, std::size_t filler = 0)
{
    Bytes b{'F', 'O', 'R', 'M', 0, 0, 0, 0};
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), {'B', 'M', 'H', 'D', 0, 0, 0, 20, static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(w),
                       static_cast<unsigned char>(h >> 8), static_cast<unsigned char>(h), 0, 0, 0, 0,
                       static_cast<unsigned char>(planes), 0, static_cast<unsigned char>(compression), 0, 0, 0, 1, 1, 0, 0, 0, 0});
    if (modes) {
        b.insert(b.end(), {'C', 'A', 'M', 'G'});
        putBe32(b, 4);
        putBe32(b, modes);
    }
    if (filler) {
        b.insert(b.end(), {'J', 'U', 'N', 'K'});
        putBe32(b, static_cast<std::uint32_t>(filler));
        b.resize(b.size() + filler + filler % 2, 0x5A);
    }
    b.insert(b.end(), {'B', 'O', 'D', 'Y'});
    putBe32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2)
        b.push_back(0);
    setBe32(b.data() + 4, static_cast<std::uint32_t>(b.size() - 8));
    return b;
}

// ByteRun1 rows of count parts of partBytes each, in runs of 128 bytes (and
// one of what is left).
Bytes runRows(std::size_t count, std::size_t partBytes)
{
    Bytes part;
    for (std::size_t left = partBytes; left > 0;) {
        const std::size_t k = std::min<std::size_t>(left, 128);
        part.insert(part.end(), {static_cast<unsigned char>(257 - k), 0x5A});
        left -= k;
    }
    Bytes rows;
    rows.reserve(count * part.size());
    for (std::size_t i = 0; i < count; ++i)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

void write(const std::string &folder, const std::string &name, const Bytes &b)
{
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string dims(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: worst_headers FOLDER\n");
        return 2;
    }
    const std::string f = argv[1];
    const Bytes one{0x5A};
    const std::uint32_t pixels = static_cast<std::uint32_t>(maxPixels);

    // BMP: headers that used to cost gigabytes; the largest pictures in every layout.
    write(f, "bmp-1x134217728-24bit-header-only.bmp", bmp(1, 134217728, 24, 0, {}));
    write(f, "bmp-16384x8192-32bit-header-only.bmp", bmp(16384, 8192, 32, 0, {}));
    write(f, "bmp-" + dims(side, side) + "-32bit-one-byte.bmp", bmp(side, side, 32, 0, one));
    write(f, "bmp-" + dims(tallWidth, maxRows) + "-32bit-one-byte.bmp", bmp(tallWidth, maxRows, 32, 0, one));
    write(f, "bmp-" + dims(pixels, 1) + "-32bit-one-byte.bmp", bmp(pixels, 1, 32, 0, one));
    write(f, "bmp-" + dims(side, side) + "-24bit-one-byte.bmp", bmp(side, side, 24, 0, one));
    write(f, "bmp-" + dims(side, side) + "-16bit-bitfields-one-byte.bmp", bmp(side, side, 16, 3, one));
    write(f, "bmp-" + dims(side, side) + "-8bit-one-byte.bmp", bmp(side, side, 8, 0, one));
    write(f, "bmp-" + dims(side, side) + "-1bit-one-byte.bmp", bmp(side, side, 1, 0, one));
    write(f, "bmp-" + dims(side, side) + "-rle8-end-only.bmp", bmp(side, side, 8, 1, {0, 1}));
    write(f, "bmp-" + dims(side, side) + "-rle8-no-end.bmp", bmp(side, side, 8, 1, {1, 7}));
    write(f, "bmp-" + dims(side, side) + "-rle4-no-end.bmp", bmp(side, side, 4, 2, {1, 0x70}));
    // Files of the largest size read: the whole picture after a gap; a clean
    // RLE stream of moves that go nowhere; a stream with every pixel its own
    // run that never ends, which is decoded and rewritten.
    write(f, "bmp-" + dims(side, side) + "-32bit-largest-file.bmp", bmpLargestFile(side, side, 32, 0));
    write(f, "bmp-" + dims(side, side) + "-rle8-largest-file.bmp", fillToLimit(bmp(side, side, 8, 1, {}), {0, 2, 0, 0}, {0, 1}));
    write(f, "bmp-" + dims(side, side) + "-rle8-rewritten-largest-file.bmp",
          fillToLimit(bmp(side, side, 8, 1, {}), {0, 2, 0, 0}, unendedRows(side, side)));

    // Layouts the library has no case for, which reach it repacked into
    // plain rows: bit fields of other shapes (4-4-4-4 at 16 bits, 10-10-10-2
    // at 32) and 64-bit pixels become 24-bit rows, 2-bit pixels 4-bit rows,
    // and an RLE24 stream 24-bit rows. Each at the largest picture with one
    // byte of pixel data, as a tall thin one, and in a file of the largest
    // size read; 64-bit pixels fill that file at 8192 x 5120.
    const Masks argb4444{0x0F00, 0x00F0, 0x000F}, rgb101010{0x3FF00000, 0x000FFC00, 0x000003FF};
    write(f, "bmp-" + dims(side, side) + "-16bit-4444-one-byte.bmp", bmp(side, side, 16, 3, one, 0, argb4444));
    write(f, "bmp-" + dims(tallWidth, maxRows) + "-16bit-4444-one-byte.bmp", bmp(tallWidth, maxRows, 16, 3, one, 0, argb4444));
    write(f, "bmp-" + dims(pixels, 1) + "-16bit-4444-one-byte.bmp", bmp(pixels, 1, 16, 3, one, 0, argb4444));
    write(f, "bmp-" + dims(side, side) + "-16bit-4444-largest-file.bmp", bmpLargestFile(side, side, 16, 3, argb4444));
    write(f, "bmp-" + dims(side, side) + "-32bit-101010-one-byte.bmp", bmp(side, side, 32, 3, one, 0, rgb101010));
    write(f, "bmp-" + dims(tallWidth, maxRows) + "-32bit-101010-one-byte.bmp", bmp(tallWidth, maxRows, 32, 3, one, 0, rgb101010));
    write(f, "bmp-" + dims(side, side) + "-32bit-101010-largest-file.bmp", bmpLargestFile(side, side, 32, 3, rgb101010));
    write(f, "bmp-" + dims(side, side) + "-2bit-one-byte.bmp", bmp(side, side, 2, 0, one));
    write(f, "bmp-" + dims(tallWidth, maxRows) + "-2bit-one-byte.bmp", bmp(tallWidth, maxRows, 2, 0, one));
    write(f, "bmp-" + dims(side, side) + "-2bit-largest-file.bmp", bmpLargestFile(side, side, 2, 0));
    write(f, "bmp-" + dims(side, side) + "-64bit-one-byte.bmp", bmp(side, side, 64, 0, one));
    write(f, "bmp-" + dims(tallWidth, maxRows) + "-64bit-one-byte.bmp", bmp(tallWidth, maxRows, 64, 0, one));
    write(f, "bmp-" + dims(side, 5120) + "-64bit-largest-file.bmp", bmpLargestFile(side, 5120, 64, 0));
    // One row as wide as the pixel limit, cut short: 64-bit pixels of it
    // fill the largest file, 10-10-10-2 ones miss only the last byte.
    write(f, "bmp-" + dims(pixels, 1) + "-64bit-one-byte.bmp", bmp(pixels, 1, 64, 0, one));
    const std::size_t headers64 = bmp(pixels, 1, 64, 0, {}).size();
    write(f, "bmp-" + dims(pixels, 1) + "-64bit-largest-file.bmp", bmp(pixels, 1, 64, 0, Bytes(maxFileBytes - headers64, 0x5A)));
    write(f, "bmp-" + dims(pixels, 1) + "-32bit-101010-all-but-one-byte.bmp",
          bmp(pixels, 1, 32, 3, Bytes(std::size_t(4) * pixels - 1, 0x5A), 0, rgb101010));
    write(f, "bmp-" + dims(pixels, 1) + "-2bit-one-byte.bmp", bmp(pixels, 1, 2, 0, one));
    const std::uint32_t os2 = 64;
    write(f, "bmp-" + dims(side, side) + "-rle24-end-only.bmp", bmp(side, side, 24, 4, {0, 1}, 0, {}, os2));
    write(f, "bmp-" + dims(side, side) + "-rle24-no-end.bmp", bmp(side, side, 24, 4, {1, 1, 2, 3}, 0, {}, os2));
    write(f, "bmp-" + dims(tallWidth, maxRows) + "-rle24-end-only.bmp", bmp(tallWidth, maxRows, 24, 4, {0, 1}, 0, {}, os2));
    write(f, "bmp-" + dims(pixels, 1) + "-rle24-no-end.bmp", bmp(pixels, 1, 24, 4, {1, 1, 2, 3}, 0, {}, os2));
    write(f, "bmp-" + dims(side, side) + "-rle24-largest-file.bmp",
          fillToLimit(bmp(side, side, 24, 4, {}, 0, {}, os2), {0, 2, 0, 0}, unendedRows24(side, side)));

    // What a name the tool takes for another extension, but the library
    // reads as ".bmp", once made the library's own reader do with 56 bytes.
    write(f, "foreign-30000x30000-rle8-end-only.bmp\x80", bmp(30000, 30000, 8, 1, {0, 1}));

    // TGA.
    write(f, "tga-2048x65535-32bit-header-only.tga", tga(2, 2048, 65535, 32, {}));
    const std::uint32_t tgaRows = 65535, tgaWidth = static_cast<std::uint32_t>(maxPixels / tgaRows);
    write(f, "tga-" + dims(tgaWidth, tgaRows) + "-32bit-one-byte.tga", tga(2, tgaWidth, tgaRows, 32, one));
    write(f, "tga-" + dims(tgaWidth, tgaRows) + "-24bit-one-byte.tga", tga(2, tgaWidth, tgaRows, 24, one));
    write(f, "tga-" + dims(tgaWidth, tgaRows) + "-8bit-mapped-one-byte.tga", tga(1, tgaWidth, tgaRows, 8, one));
    write(f, "tga-" + dims(tgaWidth, tgaRows) + "-rle32-one-packet.tga", tga(10, tgaWidth, tgaRows, 32, {0x80, 1, 2, 3, 4}));
    write(f, "tga-" + dims(tgaWidth, tgaRows) + "-rle32-largest-file.tga", fillToLimit(tga(10, tgaWidth, tgaRows, 32, {}), {0, 1, 2, 3, 4}));

    // PCX: the window is 16-bit, so a picture is at most 65535 wide (bytes
    // per line are 16-bit too) and 65536 tall.
    write(f, "pcx-65535x2048-24bit-header-only.pcx", pcx(65535, 2048, 3, {}));
    const std::uint32_t pcxRows = static_cast<std::uint32_t>(maxPixels / 65535);
    write(f, "pcx-" + dims(65535, pcxRows) + "-24bit-one-byte.pcx", pcx(65535, pcxRows, 3, one));
    write(f, "pcx-" + dims(65535, pcxRows) + "-8bit-one-byte.pcx", pcx(65535, pcxRows, 1, one));
    write(f, "pcx-" + dims(tallWidth, maxRows) + "-24bit-one-byte.pcx", pcx(tallWidth, maxRows, 3, one));
    write(f, "pcx-" + dims(65535, pcxRows) + "-24bit-largest-file-cut-short.pcx", fillToLimit(pcx(65535, pcxRows, 3, {}), {0xC1, 0x5A}));
    // Whole uncompressed rows of bytes of 0xC0 and more, no two alike in a
    // row: the copy must spend two bytes on each; then the file's largest size.
    Bytes costliest = pcx(65535, pcxRows, 3, {});
    costliest[2] = 0;
    for (std::size_t i = 0, n = std::size_t(0xFFFF) * 3 * pcxRows; i < n; ++i)
        costliest.push_back(static_cast<unsigned char>(0xC0 + i % 2));
    write(f, "pcx-" + dims(65535, pcxRows) + "-24bit-uncompressed-largest-file.pcx", fillToLimit(std::move(costliest), {0x5A}));

    // PNG: a header alone is refused (no image data), so the costliest
    // files hold whole pictures of the largest sizes: small deflated ones,
    // the 32-bit layouts the add-on reads (RGBA, 16-bit RGBA, a palette with
    // tRNS), interlaced, as wide as libpng allows, as tall as the row limit,
    // and stored image data in a file of the largest size read.
    write(f, "png-" + dims(side, side) + "-rgba8-header-only.png", png(side, side, 8, 6, false, false, true));
    write(f, "png-" + dims(side, side) + "-rgba8.png", png(side, side, 8, 6, false));
    write(f, "png-" + dims(side, side) + "-rgba16.png", png(side, side, 16, 6, false));
    write(f, "png-" + dims(side, side) + "-rgba8-adam7.png", png(side, side, 8, 6, true));
    write(f, "png-" + dims(side, side) + "-palette8-trns.png", png(side, side, 8, 3, false));
    write(f, "png-" + dims(side, side) + "-rgb16.png", png(side, side, 16, 2, false));
    write(f, "png-" + dims(tallWidth, maxRows) + "-rgba8.png", png(tallWidth, maxRows, 8, 6, false));
    write(f, "png-" + dims(1000000, 67) + "-rgba8.png", png(1000000, 67, 8, 6, false));
    write(f, "png-" + dims(side, side) + "-rgba8-largest-file.png", png(side, side, 8, 6, false, true));
    write(f, "png-" + dims(side, side) + "-rgb8-largest-file.png", png(side, side, 8, 2, false, true));
    // LBM: a header alone is refused (BODY must hold every row), so the
    // costliest files hold whole pictures: 32 planes uncompressed in a file
    // of the largest size read (the file and the 24-bit copy at once), 24
    // planes and HAM8 packed small (24-bit copies too), 8 planes, as tall as
    // BMHD can say; PBMs whose rows fit all three paddings (each is tried)
    // and whose BODY is the largest file of no-operation codes before the rows.
    const std::size_t planeRow = side / 8;
    write(f, "lbm-" + dims(side, side) + "-32planes-header-only.lbm", lbm("ILBM", side, side, 32, 0, 0, one));
    const std::size_t deepBody = planeRow * 32 * side;
    write(f, "lbm-" + dims(side, side) + "-32planes-largest-file.lbm",
          lbm("ILBM", side, side, 32, 0, 0, Bytes(deepBody, 0x5A), maxFileBytes - deepBody - 128));
    write(f, "lbm-" + dims(side, side) + "-24planes-byterun1.lbm", lbm("ILBM", side, side, 24, 1, 0, runRows(std::size_t(24) * side, planeRow)));
    write(f, "lbm-" + dims(side, side) + "-ham8-byterun1.lbm", lbm("ILBM", side, side, 8, 1, 0x800, runRows(std::size_t(8) * side, planeRow)));
    write(f, "lbm-" + dims(side, side) + "-8planes-byterun1.lbm", lbm("ILBM", side, side, 8, 1, 0, runRows(std::size_t(8) * side, planeRow)));
    // BMHD's sizes are 16-bit: 65535 rows at most.
    write(f, "lbm-" + dims(tallWidth, 65535) + "-32planes-byterun1.lbm",
          lbm("ILBM", tallWidth, 65535, 32, 1, 0, runRows(std::size_t(32) * 65535, tallWidth / 8)));
    Bytes literals;
    for (std::size_t i = 0; i < std::size_t(side) * side; ++i)
        literals.insert(literals.end(), {0, 0x5A});
    write(f, "lbm-" + dims(side - 15, side) + "-pbm-literals.lbm", lbm("PBM ", side - 15, side, 8, 1, 0, literals));
    const Bytes pbmRows = runRows(side, side);
    Bytes noOps(maxFileBytes - pbmRows.size() - 128, 0x80);
    noOps.insert(noOps.end(), pbmRows.begin(), pbmRows.end());
    write(f, "lbm-" + dims(side - 1, side) + "-pbm-no-operations-largest-file.lbm", lbm("PBM ", side - 1, side, 8, 1, 0, noOps));

    // A BMP holding the largest picture as a PNG.
    Bytes held = bmp(side, side, 0, 5, png(side, side, 8, 6, false));
    write(f, "bmp-" + dims(side, side) + "-holding-png-rgba8.bmp", held);
    return 0;
}
