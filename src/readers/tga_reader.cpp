#include "tga_reader.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "reader_limits.h"
#include "transparency.h"

namespace {

const std::size_t headerSize = 18;

enum ImageType : unsigned { colourMapped = 1, trueColour = 2, grey = 3, rleFlag = 8 };

const unsigned rightToLeft = 0x10;  // descriptor bit: the library ignores it
const unsigned topDown = 0x20;      // descriptor bit: rows stored top row first
const unsigned alphaBitsMask = 0x0F;  // descriptor bits: alpha bits of each pixel
const std::size_t copyMapEntries = 256;

// Bytes per stored pixel; 0 for a layout not read. 1-bit grey is the one
// layout of less than a byte, and is read only uncompressed.
unsigned pixelBytesFor(unsigned type, unsigned bits, unsigned mapType, bool rle)
{
    switch (type) {
    case colourMapped:
        return mapType == 1 && bits == 8 ? 1 : 0;
    case grey:
        if (mapType != 0)
            return 0;
        return bits == 8 || (bits == 1 && !rle) ? 1 : bits == 16 ? 2 : 0;
    case trueColour:
        return bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
    default:
        return 0;
    }
}

// Bytes per stored colour-map entry; 0 for a size not read.
unsigned mapEntryBytesFor(unsigned bits)
{
    return bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
}

// The copy's map: every one of the 256 entries an index can name, each
// file entry at its own index, the rest black, so that no colour comes
// from whatever the caller's palette held before. 8-bit entries (grey)
// become three equal bytes, as the library knows no 8-bit entry.
void appendMap(const unsigned char *map, unsigned first, unsigned length, unsigned entryBytes,
               std::vector<unsigned char> &copy)
{
    const unsigned copyBytes = entryBytes == 1 ? 3 : entryBytes;
    const std::size_t start = copy.size();
    copy.resize(start + copyMapEntries * copyBytes, 0);
    for (unsigned i = 0; i < length && first + i < copyMapEntries; ++i) {
        unsigned char *to = copy.data() + start + (first + i) * copyBytes;
        const unsigned char *from = map + std::size_t(i) * entryBytes;
        if (entryBytes == 1)
            to[0] = to[1] = to[2] = from[0];
        else
            std::memcpy(to, from, entryBytes);
    }
}

// Decodes pixels of size bytes each from p into out, total bytes in all:
// RLE packets as one run over the whole picture. What the file lacks stays zero.
void decodePixels(const unsigned char *p, const unsigned char *end, bool rle, std::size_t size, unsigned char *out,
                  std::size_t total)
{
    if (!rle) {
        std::memcpy(out, p, std::min<std::size_t>(total, static_cast<std::size_t>(end - p)));
        return;
    }
    std::size_t done = 0;
    while (done < total && p < end) {
        const unsigned packet = *p++;
        const std::size_t count = std::min<std::size_t>((packet & 0x7F) + 1, (total - done) / size);
        if (packet & 0x80) {
            if (static_cast<std::size_t>(end - p) < size)
                break;
            for (std::size_t i = 0; i < count; ++i, done += size)
                std::memcpy(out + done, p, size);
            p += size;
        } else {
            const std::size_t bytes = std::min<std::size_t>(count * size, static_cast<std::size_t>(end - p));
            std::memcpy(out + done, p, bytes);
            done += bytes;
            p += bytes;
            if (bytes < count * size)
                break;
        }
    }
}

struct PixelSizes {
    unsigned file, copy;  // bytes of a pixel in each; the copy keeps a grey-and-alpha pair's grey byte
};

// One packet of the copy: a run (runFlag) of count copies of the pixel at
// p, or count raw pixels from p.
void putPacket(unsigned runFlag, const unsigned char *p, std::size_t count, PixelSizes sizes,
               std::vector<unsigned char> &copy)
{
    copy.push_back(static_cast<unsigned char>(runFlag | (count - 1)));
    const std::size_t stored = runFlag ? 1 : count;
    if (sizes.file == sizes.copy) {
        copy.insert(copy.end(), p, p + stored * sizes.file);
        return;
    }
    for (std::size_t i = 0; i < stored; ++i)
        copy.push_back(p[i * sizes.file]);
}

// count zero pixels from column x on, in run packets that end at row ends.
void putZeros(std::size_t count, std::size_t x, std::size_t width, PixelSizes sizes, std::vector<unsigned char> &copy)
{
    const unsigned char zero[4] = {};
    while (count > 0) {
        const std::size_t n = std::min<std::size_t>({128, width - x, count});
        putPacket(0x80, zero, n, sizes, copy);
        count -= n;
        x = (x + n) % width;
    }
}

// The file's RLE packets, re-cut where one crosses a row end: the library
// reads a row's packets at a time and would write past the row. Pixels keep
// their bytes, so a packet costs the same whatever its length. What the file
// lacks is zero, as a whole decode into zeroed memory leaves it: a raw
// packet cut inside a pixel keeps the bytes of that pixel that are there.
void recutPackets(const unsigned char *p, const unsigned char *end, PixelSizes sizes, std::size_t width,
                  std::size_t height, std::vector<unsigned char> &copy)
{
    const unsigned runFlag = 0x80;
    const std::size_t total = width * height;
    std::size_t done = 0;
    while (done < total && p < end) {
        const unsigned run = *p & runFlag;
        std::size_t count = (*p++ & 0x7Fu) + 1;
        const std::size_t held = static_cast<std::size_t>(end - p);
        if (run && held < sizes.file)
            break;
        const bool cut = !run && held < count * sizes.file;
        if (cut)
            count = held / sizes.file;
        while (count > 0 && done < total) {
            const std::size_t n = std::min(count, width - done % width);
            putPacket(run, p, n, sizes, copy);
            if (!run)
                p += n * sizes.file;
            count -= n;
            done += n;
        }
        if (cut) {
            if (p < end && done < total) {
                unsigned char part[4] = {};
                std::memcpy(part, p, static_cast<std::size_t>(end - p));
                putPacket(0, part, 1, sizes, copy);
                ++done;
            }
            break;
        }
        if (run)
            p += sizes.file;
    }
    putZeros(total - done, done % width, width, sizes, copy);
}

// 1-bit rows of whole bytes, most significant bit first, into 8-bit grey.
void unpackOneBit(const unsigned char *p, const unsigned char *end, std::size_t width, std::size_t height,
                  unsigned char *out)
{
    const std::size_t stride = (width + 7) / 8;
    const std::size_t held = static_cast<std::size_t>(end - p);
    for (std::size_t y = 0; y < height && y * stride < held; ++y)
        for (std::size_t x = 0; x < width && y * stride + x / 8 < held; ++x)
            out[y * width + x] = (p[y * stride + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
}

// Grey and alpha pairs into grey alone: alpha is dropped everywhere.
void dropAlpha(unsigned char *pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = pixels[2 * i];
}

void mirrorRows(unsigned char *pixels, std::size_t width, std::size_t height, std::size_t size)
{
    for (std::size_t y = 0; y < height; ++y) {
        unsigned char *row = pixels + y * width * size;
        for (std::size_t a = 0, b = width - 1; a < b; ++a, --b)
            std::swap_ranges(row + a * size, row + (a + 1) * size, row + b * size);
    }
}

// The alpha of true-colour pixels that declare it, 8 bits of 32 or 1 of 16;
// any other count, 0 among them, declares none, whatever the bits hold.
// Read from the copy's pixel data, [p, end), raw or in the packets the copy
// was given, each pixel in stored order.
void findAlpha(const unsigned char *p, const unsigned char *end, bool packets, std::size_t width, std::size_t height,
               unsigned bits, unsigned descriptor, Transparency &t)
{
    const unsigned alphaBits = descriptor & alphaBitsMask;
    const bool eight = bits == 32 && alphaBits == 8, one = bits == 16 && alphaBits == 1;
    if (!eight && !one)
        return;
    beginAlpha(t, width, height);
    const std::size_t size = bits / 8, at = eight ? 3 : 1;
    const unsigned shift = eight ? 0 : 7, full = eight ? 255 : 1;
    bool opaqueSeen = false;
    // A row at a time (the copy's packets never cross a row's end), with
    // only transparent pixels and the first opaque one noted.
    for (std::size_t x = 0, row = 0; row < height;) {
        const std::size_t count = packets ? (*p & 0x7Fu) + 1 : width;
        const bool run = packets && (*p & 0x80);
        if (packets)
            ++p;
        const std::size_t stored = run ? 1 : count;
        if (static_cast<std::size_t>(end - p) < stored * size)
            break;  // never, for a copy we made whole
        const std::size_t y = descriptor & topDown ? row : height - 1 - row;
        for (std::size_t k = 0; k < stored; ++k) {
            const unsigned alpha = p[k * size + at] >> shift;
            const bool opaque = !alphaIsClear(alpha, full);
            if (opaque && opaqueSeen)
                continue;
            opaqueSeen = opaqueSeen || opaque;
            for (std::size_t i = 0; i < (run ? count : 1); ++i)
                noteAlpha(t, x + k + i, y, alpha, full);
        }
        p += stored * size;
        x += count;
        if (x >= width) {
            x = 0;
            ++row;
        }
    }
    endAlpha(t);
}

// The header's fields (out.mapStart and dataStart aside), as the copy needs them.
void readFields(const unsigned char *h, TgaHeader &out)
{
    const unsigned mapType = h[1], imageType = h[2];
    out.type = imageType & 3u;
    out.rle = imageType & rleFlag;
    out.hasMap = mapType == 1;
    out.mapFirst = readLe16(h + 3);
    out.mapLength = readLe16(h + 5);
    out.mapEntryBits = h[7];
    out.mapEntryBytes = mapEntryBytesFor(out.mapEntryBits);
    out.width = readLe16(h + 12);
    out.height = readLe16(h + 14);
    out.bits = h[16];
    out.mirrored = h[17] & rightToLeft;
    out.pixelBytes = pixelBytesFor(out.type, out.bits, mapType, out.rle);
}

// Where the colour map and the pixels start, past the image ID.
TgaRefusal placeMap(unsigned idLength, TgaHeader &out)
{
    std::size_t mapBytes = 0;
    if (out.hasMap) {
        if (out.mapEntryBytes == 0)
            return TgaRefusal::mapEntrySize;
        // The library keeps the map in a 256-entry array and the caller's
        // palette. A true-colour picture's map is never read, only skipped.
        if (out.type == colourMapped && out.mapLength > copyMapEntries)
            return TgaRefusal::mapLength;
        mapBytes = std::size_t(out.mapEntryBytes) * out.mapLength;
    }
    out.mapStart = headerSize + idLength;
    out.dataStart = out.mapStart + mapBytes;
    return TgaRefusal::none;
}

// The bytes of a pixel of the copy: one for 1-bit and grey-and-alpha
// pixels, which reach the library as 8-bit grey.
unsigned copyPixelBytes(const TgaHeader &t) { return t.type == grey ? 1 : t.pixelBytes; }

// The copy's header, uncompressed, and its colour map, which a
// colour-mapped picture alone keeps.
void putHeader(const TgaHeader &t, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy)
{
    copy.assign(file.begin(), file.begin() + headerSize);
    copy[0] = 0;                     // the ID is not part of the picture
    copy[1] = static_cast<unsigned char>(t.type == colourMapped);  // a true-colour picture's map is left out
    copy[2] = static_cast<unsigned char>(t.type);
    copy[3] = copy[4] = copy[5] = copy[6] = copy[7] = 0;
    copy[16] = static_cast<unsigned char>(t.type == grey ? 8 : t.bits);
    copy[17] = static_cast<unsigned char>(copy[17] & ~rightToLeft);
    if (t.type == colourMapped) {
        setLe16(copy.data() + 5, copyMapEntries);
        // 15 is the same layout as 16, which is all the library knows.
        copy[7] = static_cast<unsigned char>(t.mapEntryBytes == 1 ? 24 : t.mapEntryBytes == 2 ? 16 : t.mapEntryBits);
        appendMap(file.data() + t.mapStart, t.mapFirst, t.mapLength, t.mapEntryBytes, copy);
    }
}

// An RLE picture's packets, re-cut at row ends; the copy becomes RLE.
void putPackets(const TgaHeader &t, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy)
{
    // Each packet holds a pixel or more and costs at most a byte more
    // than its pixels, reserved at once: pages never written cost nothing.
    const unsigned copyBytes = copyPixelBytes(t);
    copy[2] = static_cast<unsigned char>(t.type | rleFlag);
    copy.reserve(copy.size() + std::size_t(t.width) * t.height * (copyBytes + 1));
    recutPackets(file.data() + t.dataStart, file.data() + file.size(), PixelSizes{t.pixelBytes, copyBytes}, t.width,
                 t.height, copy);
}

// Every other picture, decoded into uncompressed pixels in rows left to right.
void putPixels(const TgaHeader &t, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy)
{
    const unsigned copyBytes = copyPixelBytes(t);
    const std::size_t pixels = std::size_t(t.width) * t.height, dataStart = copy.size();
    copy.resize(dataStart + pixels * t.pixelBytes, 0);
    const unsigned char *p = file.data() + t.dataStart, *end = file.data() + file.size();
    unsigned char *out = copy.data() + dataStart;
    if (t.type == grey && t.bits == 1)
        unpackOneBit(p, end, t.width, t.height, out);
    else
        decodePixels(p, end, t.rle, t.pixelBytes, out, pixels * t.pixelBytes);
    if (copyBytes < t.pixelBytes) {
        dropAlpha(out, pixels);
        copy.resize(dataStart + pixels);
    }
    if (t.mirrored)
        mirrorRows(out, t.width, t.height, copyBytes);
}

} // namespace

const char *refusalName(TgaRefusal reason)
{
    switch (reason) {
    case TgaRefusal::none: return "none";
    case TgaRefusal::tooShort: return "tooShort";
    case TgaRefusal::imageType: return "imageType";
    case TgaRefusal::mapType: return "mapType";
    case TgaRefusal::pixelSize: return "pixelSize";
    case TgaRefusal::pictureSize: return "pictureSize";
    case TgaRefusal::mapEntrySize: return "mapEntrySize";
    case TgaRefusal::mapLength: return "mapLength";
    case TgaRefusal::mapCut: return "mapCut";
    case TgaRefusal::noPixelData: return "noPixelData";
    }
    return "?";
}

TgaRefusal parseTga(const std::vector<unsigned char> &file, TgaHeader &out)
{
    if (file.size() < headerSize)
        return TgaRefusal::tooShort;
    const unsigned char *h = file.data();
    const unsigned mapType = h[1], imageType = h[2];
    if ((imageType & ~rleFlag) == 0 || (imageType & ~(rleFlag | 3u)) != 0)
        return TgaRefusal::imageType;
    if (mapType > 1)
        return TgaRefusal::mapType;
    readFields(h, out);
    if (out.pixelBytes == 0)
        return TgaRefusal::pixelSize;
    if (!pictureFits(out.width, out.height))
        return TgaRefusal::pictureSize;
    if (const TgaRefusal refused = placeMap(h[0], out); refused != TgaRefusal::none)
        return refused;
    if (file.size() < out.dataStart)
        return TgaRefusal::mapCut;
    // Uncompressed pixels with not one byte of them in the file are only a
    // claim: a bare header must not cost the memory of a whole picture.
    if (!out.rle && file.size() == out.dataStart)
        return TgaRefusal::noPixelData;
    return TgaRefusal::none;
}

TgaRefusal copyTga(const TgaHeader &t, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy,
                   Transparency &transparent)
{
    putHeader(t, file, copy);
    const std::size_t dataStart = copy.size();
    if (t.rle && !t.mirrored)
        putPackets(t, file, copy);
    else
        putPixels(t, file, copy);
    if (t.type == trueColour)
        findAlpha(copy.data() + dataStart, copy.data() + copy.size(), (copy[2] & rleFlag) != 0, t.width, t.height,
                  t.bits, copy[17], transparent);
    return TgaRefusal::none;
}
