#include "png_reader.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "bytes.h"
#include "check_value.h"
#include "reader_limits.h"

namespace {

const unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// libpng's own limit, built in (the add-on never lets us set one); past it
// libpng warns on standard error before it refuses.
constexpr std::uint32_t libpngMaxWidth = 1000000;

// Well under libpng's own limit on one chunk (8,000,000 bytes or more).
constexpr std::size_t copyChunkBytes = std::size_t(1) << 20;

constexpr std::uint32_t maxChunkLength = 0x7FFFFFFF;

enum ColourType : unsigned { grey = 0, rgb = 2, palette = 3, greyAlpha = 4, rgba = 6 };

struct Span {
    const unsigned char *data;
    std::size_t size;
};

bool isType(const unsigned char *type, const char *name) { return std::memcmp(type, name, 4) == 0; }

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The CRC covers the type and the data.
std::uint32_t chunkCrc(const unsigned char *type, std::size_t length)
{
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(4 + length)));
}

bool crcMatches(const unsigned char *type, std::uint32_t length)
{
    return chunkCrc(type, length) == readBe32(type + 4 + length);
}

void putChunk(std::vector<unsigned char> &out, const char *type, const unsigned char *data, std::size_t length)
{
    putBe32(out, static_cast<std::uint32_t>(length));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length > 0)
        out.insert(out.end(), data, data + length);
    putBe32(out, chunkCrc(out.data() + start, length));
}

unsigned channelsOf(unsigned colourType)
{
    switch (colourType) {
    case grey:
    case palette:
        return 1;
    case greyAlpha:
        return 2;
    case rgb:
        return 3;
    case rgba:
        return 4;
    default:
        return 0;
    }
}

bool depthFits(unsigned colourType, unsigned depth)
{
    switch (colourType) {
    case grey:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case palette:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case rgb:
    case greyAlpha:
    case rgba:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

PngRefusal parseIhdr(const unsigned char *data, PngHeader &h)
{
    h.width = readBe32(data);
    h.height = readBe32(data + 4);
    h.depth = data[8];
    h.colourType = data[9];
    const unsigned compression = data[10], filter = data[11], interlace = data[12];
    h.interlaced = interlace == 1;
    if (h.width > maxChunkLength || h.height > maxChunkLength || h.width > libpngMaxWidth)
        return PngRefusal::pictureSize;
    if (!pictureFits(h.width, h.height))
        return PngRefusal::pictureSize;
    if (!depthFits(h.colourType, h.depth) || compression != 0 || filter != 0 || interlace > 1)
        return PngRefusal::headerField;
    return PngRefusal::none;
}

// One pass of the picture's rows as stored: each row is a filter byte and
// its packed samples.
struct Pass {
    std::uint64_t rows = 0;
    std::uint64_t rowBytes = 0;  // with the filter byte
};

std::vector<Pass> passesOf(const PngHeader &h)
{
    const std::uint64_t bitsPerPixel = std::uint64_t(channelsOf(h.colourType)) * h.depth;
    auto pass = [&](std::uint64_t width, std::uint64_t height) {
        Pass p;
        if (width > 0 && height > 0) {
            p.rows = height;
            p.rowBytes = 1 + (width * bitsPerPixel + 7) / 8;
        }
        return p;
    };
    if (!h.interlaced)
        return {pass(h.width, h.height)};
    // Adam7: the first column and row of each pass, and its steps.
    static const unsigned adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<Pass> passes;
    for (const auto &a : adam7) {
        const std::uint64_t w = h.width > a[0] ? (h.width - a[0] + a[2] - 1) / a[2] : 0;
        const std::uint64_t ht = h.height > a[1] ? (h.height - a[1] + a[3] - 1) / a[3] : 0;
        passes.push_back(pass(w, ht));
    }
    return passes;
}

// Walks the inflated bytes row by row, checking every filter byte.
struct RowWalk {
    std::vector<Pass> passes;
    std::size_t pass = 0;
    std::uint64_t rowsLeft = 0;  // in the current pass, the current row included
    std::uint64_t bytesLeft = 0; // in the current row; 0 at a row start

    bool done() const { return pass == passes.size(); }

    void skipEmptyPasses()
    {
        while (pass < passes.size() && passes[pass].rows == 0)
            ++pass;
        if (pass < passes.size())
            rowsLeft = passes[pass].rows;
    }

    // False when a row starts with an unknown filter or the bytes run past the picture.
    bool take(const unsigned char *p, std::size_t n)
    {
        while (n > 0) {
            if (done())
                return false;
            if (bytesLeft == 0) {
                if (*p > 4)
                    return false;
                bytesLeft = passes[pass].rowBytes;
            }
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(bytesLeft, n));
            bytesLeft -= step;
            p += step;
            n -= step;
            if (bytesLeft == 0 && --rowsLeft == 0) {
                ++pass;
                skipEmptyPasses();
            }
        }
        return true;
    }
};

// The image data of the one run of IDAT chunks libpng reads, a chunk at a time.
struct ImageDataChunks {
    const unsigned char *at, *end;  // the next chunk, from its length; past the last

    bool next(Span &data)
    {
        if (at == end)
            return false;
        data = {at + 8, readBe32(at)};
        at += 12 + data.size;
        return true;
    }
};

// True when the image data is one whole zlib stream of exactly the rows the
// header implies, with a good check value; used is then the length of the
// stream, without anything stored after its end. The chunks are inflated in
// turn into a small buffer that is thrown away. The check value is computed
// here rather than by zlib (inflateValidate off), whose own Adler-32 is the
// costlier half of the pass; the stream's own is the last four bytes it
// takes, which may lie in more than one chunk.
bool imageDataFits(const PngHeader &h, std::size_t &used)
{
    RowWalk walk;
    walk.passes = passesOf(h);
    walk.skipEmptyPasses();
    z_stream z{};
    if (inflateInit2(&z, 0) != Z_OK)  // 0: the window size the stream states
        return false;
    inflateValidate(&z, 0);
    unsigned char buffer[32 * 1024];
    std::uint32_t check = adler32Start, lastFour = 0;
    ImageDataChunks chunks{h.imageData, h.imageDataEnd};
    Span chunk{nullptr, 0};
    int status = Z_OK;
    bool fits = true;
    used = 0;
    while (fits && status == Z_OK) {
        while (z.avail_in == 0 && chunks.next(chunk)) {
            z.next_in = const_cast<unsigned char *>(chunk.data);
            z.avail_in = static_cast<uInt>(chunk.size);
        }
        const uInt given = z.avail_in;
        const unsigned char *from = z.next_in;
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        const std::size_t made = sizeof buffer - z.avail_out;
        used += given - z.avail_in;
        for (const unsigned char *p = z.next_in - std::min<std::ptrdiff_t>(4, z.next_in - from); p < z.next_in; ++p)
            lastFour = (lastFour << 8) | *p;
        fits = walk.take(buffer, made);
        check = adler32After(check, buffer, made);
        if (status == Z_OK && made == 0 && z.avail_in == given)
            break;  // no progress: the stream is cut short
    }
    const bool whole = fits && status == Z_STREAM_END && walk.done() && check == lastFour;
    inflateEnd(&z);
    return whole;
}

// True when libpng takes this tRNS without a word: a palette picture's of
// at most its entries, or the colour key of a grey (2 bytes) or RGB (6)
// picture with every sample within the bit depth. Pixels of exactly that key
// are then transparent, like a palette entry's alpha.
bool trnsReaches(const PngHeader &h, std::size_t plteEntries, const unsigned char *body, std::uint32_t length)
{
    if (h.colourType == palette)
        return length >= 1 && length <= plteEntries;
    const std::uint32_t samples = h.colourType == grey ? 1 : h.colourType == rgb ? 3 : 0;
    if (samples == 0 || length != 2 * samples)
        return false;
    for (std::uint32_t i = 0; i < samples; ++i)
        if (h.depth < 16 && ((body[2 * i] << 8) | body[2 * i + 1]) >> h.depth != 0)
            return false;
    return true;
}

// What the walk through the chunks after IHDR has met so far.
struct ChunkWalk {
    unsigned plteCount = 0;
    bool afterImageData = false;  // a chunk other than IDAT has followed the image data
};

// chunk runs from its length to its CRC, all of it in the file.
PngRefusal readImageData(const unsigned char *chunk, std::uint32_t length, const ChunkWalk &walk, PngHeader &out)
{
    // The image data is one run of IDAT chunks; libpng reads no later one.
    if (walk.afterImageData)
        return PngRefusal::none;
    if (out.colourType == palette && !out.plte)
        return PngRefusal::noPalette;
    if (!crcMatches(chunk + 4, length))
        return PngRefusal::crc;
    if (!out.imageData)
        out.imageData = chunk;
    out.imageDataEnd = chunk + 12 + length;
    return PngRefusal::none;
}

PngRefusal readPalette(const unsigned char *chunk, std::uint32_t length, ChunkWalk &walk, PngHeader &out)
{
    if (++walk.plteCount > 1)
        return PngRefusal::secondPalette;
    if (out.colourType != palette)
        return PngRefusal::none;  // only a suggestion for true-colour pictures
    if (out.imageData || length == 0 || length > 3 * 256 || length % 3 != 0)
        return PngRefusal::palette;
    if (!crcMatches(chunk + 4, length))
        return PngRefusal::crc;
    out.plte = chunk + 8;
    // libpng keeps only the entries the bit depth can name.
    out.plteEntries = std::min<std::size_t>(length / 3, std::size_t(1) << out.depth);
    return PngRefusal::none;
}

// libpng ignores a tRNS that is out of place or repeated, and warns on
// standard error about one it ignores or whose colour key no sample can
// hold; such a one is left out.
void readTransparency(const unsigned char *chunk, std::uint32_t length, PngHeader &out)
{
    if (!out.trns && !out.imageData && trnsReaches(out, out.plte ? out.plteEntries : 0, chunk + 8, length) &&
        crcMatches(chunk + 4, length)) {
        out.trns = chunk + 8;
        out.trnsLength = length;
    }
}

PngRefusal readChunk(const unsigned char *chunk, std::uint32_t length, ChunkWalk &walk, PngHeader &out)
{
    const unsigned char *type = chunk + 4;
    if (isType(type, "IDAT"))
        return readImageData(chunk, length, walk, out);
    if (out.imageData)
        walk.afterImageData = true;
    if (isType(type, "PLTE"))
        return readPalette(chunk, length, walk, out);
    if (isType(type, "tRNS"))
        readTransparency(chunk, length, out);
    else if (!(type[0] & 0x20))
        return PngRefusal::criticalChunk;
    return PngRefusal::none;
}

// The chunks after IHDR, up to IEND or the end of the file. A chunk that
// does not fit in what is left ends the walk, as the end of the file does.
PngRefusal readChunks(const unsigned char *p, const unsigned char *end, PngHeader &out)
{
    ChunkWalk walk;
    while (static_cast<std::size_t>(end - p) >= 12) {
        const std::uint32_t length = readBe32(p);
        const unsigned char *type = p + 4;
        if (length > maxChunkLength)
            return PngRefusal::chunkLength;
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return PngRefusal::chunkType;
        if (static_cast<std::size_t>(end - p) - 12 < length || isType(type, "IEND"))
            break;
        if (const PngRefusal refused = readChunk(p, length, walk, out); refused != PngRefusal::none)
            return refused;
        p += 12 + std::size_t(length);
    }
    return out.imageData ? PngRefusal::none : PngRefusal::noImageData;
}

// The first used bytes of the image data, the zlib stream, in chunks of
// copyChunkBytes. Chunks of the copy may straddle the file's, so each is
// built whole.
void putImageData(const PngHeader &h, std::size_t used, std::vector<unsigned char> &copy)
{
    std::vector<unsigned char> stream;
    ImageDataChunks chunks{h.imageData, h.imageDataEnd};
    for (Span s{nullptr, 0}; used > 0 && chunks.next(s);) {
        const std::size_t take = std::min(s.size, used);
        for (std::size_t done = 0; done < take;) {
            const std::size_t n = std::min(copyChunkBytes - stream.size(), take - done);
            stream.insert(stream.end(), s.data + done, s.data + done + n);
            done += n;
            if (stream.size() == copyChunkBytes) {
                putChunk(copy, "IDAT", stream.data(), stream.size());
                stream.clear();
            }
        }
        used -= take;
    }
    if (!stream.empty())
        putChunk(copy, "IDAT", stream.data(), stream.size());
}

} // namespace

const char *refusalName(PngRefusal reason)
{
    switch (reason) {
    case PngRefusal::none: return "none";
    case PngRefusal::notPng: return "notPng";
    case PngRefusal::noHeader: return "noHeader";
    case PngRefusal::crc: return "crc";
    case PngRefusal::pictureSize: return "pictureSize";
    case PngRefusal::headerField: return "headerField";
    case PngRefusal::chunkLength: return "chunkLength";
    case PngRefusal::chunkType: return "chunkType";
    case PngRefusal::noPalette: return "noPalette";
    case PngRefusal::secondPalette: return "secondPalette";
    case PngRefusal::palette: return "palette";
    case PngRefusal::criticalChunk: return "criticalChunk";
    case PngRefusal::noImageData: return "noImageData";
    case PngRefusal::imageData: return "imageData";
    }
    return "?";
}

PngRefusal parsePngBytes(const unsigned char *data, std::size_t size, PngHeader &out)
{
    if (size < sizeof signature + 12 + 13 || std::memcmp(data, signature, sizeof signature) != 0)
        return PngRefusal::notPng;
    const unsigned char *ihdr = data + sizeof signature;
    if (readBe32(ihdr) != 13 || !isType(ihdr + 4, "IHDR"))
        return PngRefusal::noHeader;
    if (!crcMatches(ihdr + 4, 13))
        return PngRefusal::crc;
    if (const PngRefusal refused = parseIhdr(ihdr + 8, out); refused != PngRefusal::none)
        return refused;
    out.ihdr = ihdr;
    return readChunks(ihdr + 12 + 13, data + size, out);
}

PngRefusal parsePng(const std::vector<unsigned char> &file, PngHeader &header)
{
    return parsePngBytes(file.data(), file.size(), header);
}

PngRefusal copyPng(const PngHeader &h, const std::vector<unsigned char> &, std::vector<unsigned char> &copy,
                   Transparency &)
{
    std::size_t used = 0;
    if (!imageDataFits(h, used))
        return PngRefusal::imageData;
    std::size_t paletteBytes = h.colourType == palette ? 3 * (std::size_t(1) << h.depth) : 0;
    copy.clear();
    copy.reserve(sizeof signature + 25 + 12 + paletteBytes + 12 + h.trnsLength + used +
                 12 * (used / copyChunkBytes + 2));
    copy.insert(copy.end(), signature, signature + sizeof signature);
    copy.insert(copy.end(), h.ihdr, h.ihdr + 25);
    if (h.colourType == palette) {
        // Indices past the file's palette show black, as the add-on pads
        // its palette; libpng would warn about them on standard error.
        std::vector<unsigned char> entries(paletteBytes, 0);
        std::memcpy(entries.data(), h.plte, 3 * h.plteEntries);
        putChunk(copy, "PLTE", entries.data(), entries.size());
    }
    if (h.trns)
        putChunk(copy, "tRNS", h.trns, h.trnsLength);
    putImageData(h, used, copy);
    putChunk(copy, "IEND", nullptr, 0);
    return PngRefusal::none;
}
