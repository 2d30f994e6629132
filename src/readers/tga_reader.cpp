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

// Where a true-colour pixel that declares alpha keeps it: 8 bits of 32 in
// its fourth byte, 1 of 16 in the top bit of its second.
struct AlphaPlace {
    unsigned byte = 0;   // of the pixel's bytes as stored
    unsigned shift = 0;  // of the alpha bits in that byte
    unsigned full = 0;   // alpha's full value; 0: the pixels declare none
};

// The library's mask colour, bright magenta, as a stored pixel of 32 bits
// (blue, green, red; the alpha byte kept) or 16 (5-5-5): the library's
// decoder turns it into its mask colour at every depth, as it does an
// opaque magenta of the file's own.
void putMaskColour(unsigned char *pixel, unsigned bytes)
{
    if (bytes == 4) {
        pixel[0] = 0xFF;
        pixel[1] = 0;
        pixel[2] = 0xFF;
    } else {
        pixel[0] = 0x1F;
        pixel[1] = 0x7C;
    }
}

// The mask colour on every clear one of count pixels of size bytes from p;
// true when some pixel's alpha is seen (transparency.h).
bool maskClearPixels(unsigned char *p, std::size_t count, unsigned size, AlphaPlace place)
{
    bool seen = false;
    for (std::size_t i = 0; i < count; ++i, p += size) {
        const unsigned alpha = unsigned(p[place.byte]) >> place.shift;
        seen |= alphaIsSeen(alpha);
        if (alphaIsClear(alpha, place.full))
            putMaskColour(p, size);
    }
    return seen;
}

// The copy's packets, made one at a time: each is a run (runFlag) of
// count copies of the pixel at p, or count raw pixels from p, with the
// mask colour on its clear pixels where alpha is placed.
struct PacketWriter {
    PixelSizes sizes;
    AlphaPlace alpha;
    std::vector<unsigned char> &copy;
    bool alphaSeen = false;  // some pixel's alpha is not 0

    void put(unsigned runFlag, const unsigned char *p, std::size_t count)
    {
        copy.push_back(static_cast<unsigned char>(runFlag | (count - 1)));
        const std::size_t stored = runFlag ? 1 : count, start = copy.size();
        if (sizes.file == sizes.copy) {
            copy.insert(copy.end(), p, p + stored * sizes.file);
        } else {
            for (std::size_t i = 0; i < stored; ++i)
                copy.push_back(p[i * sizes.file]);
        }
        if (alpha.full)
            alphaSeen |= maskClearPixels(copy.data() + start, stored, sizes.copy, alpha);
    }
};

// count zero pixels from column x on, in run packets that end at row ends.
void putZeros(std::size_t count, std::size_t x, std::size_t width, PacketWriter &out)
{
    const unsigned char zero[4] = {};
    while (count > 0) {
        const std::size_t n = std::min<std::size_t>({128, width - x, count});
        out.put(0x80, zero, n);
        count -= n;
        x = (x + n) % width;
    }
}

// The file's RLE packets, re-cut where one crosses a row end: the library
// reads a row's packets at a time and would write past the row. Pixels keep
// their bytes, so a packet costs the same whatever its length. What the file
// lacks is zero, as a whole decode into zeroed memory leaves it: a raw
// packet cut inside a pixel keeps the bytes of that pixel that are there.
void recutPackets(const unsigned char *p, const unsigned char *end, std::size_t width, std::size_t height,
                  PacketWriter &out)
{
    const unsigned runFlag = 0x80;
    const unsigned size = out.sizes.file;
    const std::size_t total = width * height;
    std::size_t done = 0;
    while (done < total && p < end) {
        const unsigned run = *p & runFlag;
        std::size_t count = (*p++ & 0x7Fu) + 1;
        const std::size_t held = static_cast<std::size_t>(end - p);
        if (run && held < size)
            break;
        const bool cut = !run && held < count * size;
        if (cut)
            count = held / size;
        while (count > 0 && done < total) {
            const std::size_t n = std::min(count, width - done % width);
            out.put(run, p, n);
            if (!run)
                p += n * size;
            count -= n;
            done += n;
        }
        if (cut) {
            if (p < end && done < total) {
                unsigned char part[4] = {};
                std::memcpy(part, p, static_cast<std::size_t>(end - p));
                out.put(0, part, 1);
                ++done;
            }
            break;
        }
        if (run)
            p += size;
    }
    putZeros(total - done, done % width, width, out);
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
    out.alphaBits = h[17] & alphaBitsMask;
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

// Where the pixels keep an alpha they declare: 8 bits of 32, 1 of 16; any
// other count, 0 among them, declares none, whatever the bits hold, and
// grey-and-alpha pairs and colour maps lose theirs.
AlphaPlace alphaPlaceOf(const TgaHeader &t)
{
    if (t.type != trueColour)
        return {};
    if (t.bits == 32 && t.alphaBits == 8)
        return {3, 0, 255};
    if (t.bits == 16 && t.alphaBits == 1)
        return {1, 7, 1};
    return {};
}

// An RLE picture's packets, re-cut at row ends; the copy becomes RLE. True
// when some pixel's alpha is not 0.
bool putPackets(const TgaHeader &t, const std::vector<unsigned char> &file, AlphaPlace alpha,
                std::vector<unsigned char> &copy)
{
    // Each packet holds a pixel or more and costs at most a byte more
    // than its pixels, reserved at once: pages never written cost nothing.
    const unsigned copyBytes = copyPixelBytes(t);
    copy[2] = static_cast<unsigned char>(t.type | rleFlag);
    copy.reserve(copy.size() + std::size_t(t.width) * t.height * (copyBytes + 1));
    PacketWriter out{PixelSizes{t.pixelBytes, copyBytes}, alpha, copy};
    recutPackets(file.data() + t.dataStart, file.data() + file.size(), t.width, t.height, out);
    return out.alphaSeen;
}

// Every other picture, decoded into uncompressed pixels in rows left to
// right. True when some pixel's alpha is not 0.
bool putPixels(const TgaHeader &t, const std::vector<unsigned char> &file, AlphaPlace alpha,
               std::vector<unsigned char> &copy)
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
    return alpha.full && maskClearPixels(out, pixels, copyBytes, alpha);
}

// The pixels of the copy, the mask colour on the clear ones where alpha is
// placed; true when some pixel's alpha is not 0.
bool putPicture(const TgaHeader &t, const std::vector<unsigned char> &file, AlphaPlace alpha,
                std::vector<unsigned char> &copy)
{
    return t.rle && !t.mirrored ? putPackets(t, file, alpha, copy) : putPixels(t, file, alpha, copy);
}

// A version 2 file ends with a footer naming its extension area, whose
// attributes type says what the alpha bits hold: 3 is alpha, 4 alpha the
// colours were multiplied by. Every other value, or no extension area,
// leaves it to the pixels.
bool alphaStatedMeant(const std::vector<unsigned char> &file)
{
    static const char signature[18] = "TRUEVISION-XFILE.";  // and its closing 0
    const std::size_t footer = 26, extensionSize = 495, attributesAt = 494;
    if (file.size() < headerSize + footer + extensionSize ||
        std::memcmp(file.data() + file.size() - sizeof signature, signature, sizeof signature) != 0)
        return false;
    const std::size_t footerStart = file.size() - footer;
    const std::size_t extension = readLe32(file.data() + footerStart);
    if (extension < headerSize || extension > footerStart - extensionSize ||
        readLe16(file.data() + extension) < extensionSize)
        return false;
    const unsigned attributes = file[extension + attributesAt];
    return attributes == 3 || attributes == 4;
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
    out.alphaMeant = alphaStatedMeant(file);
    return TgaRefusal::none;
}

TgaRefusal copyTga(const TgaHeader &t, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy,
                   Transparency &)
{
    // The mask colour goes on clear pixels in the same pass that builds the
    // copy; a picture whose alpha is 0 everywhere, a channel its writer
    // declared and never filled, is built again without it, unless the
    // file says its alpha is meant.
    putHeader(t, file, copy);
    const std::size_t dataStart = copy.size();
    const AlphaPlace alpha = alphaPlaceOf(t);
    if (!putPicture(t, file, alpha, copy) && alpha.full && !t.alphaMeant) {
        copy.resize(dataStart);
        putPicture(t, file, AlphaPlace{}, copy);
    }
    return TgaRefusal::none;
}
