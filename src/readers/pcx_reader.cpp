#include "pcx_reader.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "pcx_layouts.h"
#include "reader_limits.h"
#include "transparency.h"

namespace {

const std::size_t headerSize = 128;
const std::size_t paletteTrailer = 1 + 768;  // the byte 12, then 256 entries
const unsigned char paletteMark = 12;

// The stored bytes of the picture, as one stream over every row: runs may
// cross row ends, as careful readers let them.
struct Stream {
    const unsigned char *p, *end;
    bool rle;
    std::size_t runLeft = 0;
    unsigned char runValue = 0;
};

// Fills n bytes, or with out null only passes over them; false where the
// stream ends first. Never reads past its end.
bool take(Stream &s, unsigned char *out, std::size_t n)
{
    if (!s.rle) {
        if (static_cast<std::size_t>(s.end - s.p) < n)
            return false;
        if (out)
            std::memcpy(out, s.p, n);
        s.p += n;
        return true;
    }
    while (n > 0) {
        if (s.runLeft == 0) {
            if (s.p == s.end)
                return false;
            const unsigned char b = *s.p++;
            if ((b & 0xC0) != 0xC0) {
                if (out)
                    *out++ = b;
                --n;
                continue;
            }
            if (s.p == s.end)
                return false;
            s.runLeft = b & 0x3F;
            s.runValue = *s.p++;
        }
        const std::size_t k = std::min(n, s.runLeft);
        if (out) {
            std::memset(out, s.runValue, k);
            out += k;
        }
        n -= k;
        s.runLeft -= k;
    }
    return true;
}

// Runs that the library's decoder reads within the plane: a byte of 0xC0 or
// more is always a run, even of one.
void encodePlane(const unsigned char *plane, std::size_t width, std::vector<unsigned char> &out)
{
    for (std::size_t x = 0; x < width;) {
        std::size_t run = 1;
        while (x + run < width && run < 63 && plane[x + run] == plane[x])
            ++run;
        if (run > 1 || (plane[x] & 0xC0) == 0xC0)
            out.push_back(static_cast<unsigned char>(0xC0 | run));
        out.push_back(plane[x]);
        x += run;
    }
}

// Four 8-bit planes: the fourth is each pixel's alpha.
bool hasAlphaPlane(const PcxLayout &l) { return l.bits == 8 && l.planes == 4; }

void noteAlphaPlane(const PcxLayout &l, const unsigned char *stored, std::size_t y, Transparency &t)
{
    const unsigned char *alpha = stored + 3 * l.bytesPerLine;
    for (std::size_t x = 0; x < l.width; ++x)
        noteAlpha(t, x, y, alpha[x], 255);
}

// The length of the RLE codes from p that give exactly rowBytes bytes, the
// last of them ending the row; 0 when a run goes on past it or the data
// ends first. The library reads such a row of codes as it is (a run may cross
// a plane's end within the row, not the row's), so it is copied whole
// rather than decoded and encoded again.
std::size_t wholeRowOfCodes(const unsigned char *p, const unsigned char *end, std::size_t rowBytes)
{
    const unsigned char *at = p;
    std::size_t x = 0;
    while (x < rowBytes) {
        if (at == end)
            return 0;
        if ((*at & 0xC0) != 0xC0) {
            ++at;
            ++x;
            continue;
        }
        if (end - at < 2)
            return 0;
        x += *at & 0x3F;
        at += 2;
    }
    return x == rowBytes ? static_cast<std::size_t>(at - p) : 0;
}

// Whether the stream holds n more bytes: the one refusal only decoding
// finds, looked for before a byte of the copy is written.
bool holds(Stream s, std::size_t n) { return take(s, nullptr, n); }

// The copy's header: the file's, for RLE 8-bit planes of the copy's count.
void putHeader(const PcxHeader &header, const unsigned char *h, std::vector<unsigned char> &copy)
{
    const PcxLayout &l = header.layout;
    // At most two bytes a pixel byte, reserved at once: growing by doubling
    // could hold twice that beside the file. Pages never written cost nothing.
    const unsigned planesOut = pcxCopyPlanes(l);
    copy.clear();
    copy.reserve(headerSize + 2 * std::size_t(planesOut) * l.width * header.height + paletteTrailer);
    copy.insert(copy.end(), h, h + headerSize);
    copy[2] = 1;  // RLE: the library reads nothing else
    copy[3] = 8;
    copy[65] = static_cast<unsigned char>(planesOut);
    setLe16(copy.data() + 66, static_cast<unsigned>(l.width));
}

// Every row of the stream into the copy, and the alpha plane's flags into
// transparent unless it is null.
void putRows(const PcxHeader &header, Stream &s, std::vector<unsigned char> &copy, Transparency *transparent)
{
    const PcxLayout &l = header.layout;
    const unsigned planesOut = pcxCopyPlanes(l);
    const std::size_t storedRow = l.bytesPerLine * l.planes, padding = l.bytesPerLine - pcxPixelBytes(l);
    std::vector<unsigned char> stored(storedRow), row(l.width * planesOut);
    // Lines of 8-bit planes without padding, all of which the copy keeps.
    const bool sameLines = s.rle && l.bits == 8 && l.planes == planesOut && l.bytesPerLine == l.width;
    for (std::size_t y = 0; y < header.height; ++y) {
        if (sameLines && s.runLeft == 0) {
            if (const std::size_t n = wholeRowOfCodes(s.p, s.end, storedRow)) {
                copy.insert(copy.end(), s.p, s.p + n);
                s.p += n;
                continue;
            }
        }
        take(s, stored.data(), y + 1 < header.height ? storedRow : storedRow - padding);
        pcxCopyRow(l, stored.data(), row.data());
        for (unsigned p = 0; p < planesOut; ++p)
            encodePlane(row.data() + p * l.width, l.width, copy);
        if (transparent)
            noteAlphaPlane(l, stored.data(), y, *transparent);
    }
}

// The palette after the pixels, found where careful readers look for it,
// 769 bytes from the end of the file, past the rows (which end at
// pixelsEnd). The copy always holds all 256 entries, so that no colour
// comes from whatever the caller's palette held before.
void putPalette(const PcxLayout &l, const std::vector<unsigned char> &file, const unsigned char *pixelsEnd,
                std::vector<unsigned char> &copy)
{
    const unsigned char *h = file.data(), *trailer = nullptr;
    const std::size_t mark = file.size() - paletteTrailer;
    if (l.bits == 8 && file.size() >= headerSize + paletteTrailer && h + mark >= pixelsEnd && h[mark] == paletteMark)
        trailer = h + mark + 1;
    unsigned char palette[768];
    pcxCopyPalette(l, h, trailer, palette);
    copy.push_back(paletteMark);
    copy.insert(copy.end(), palette, palette + 768);
}

} // namespace

const char *refusalName(PcxRefusal reason)
{
    switch (reason) {
    case PcxRefusal::none: return "none";
    case PcxRefusal::tooShort: return "tooShort";
    case PcxRefusal::noPixelData: return "noPixelData";
    case PcxRefusal::pictureSize: return "pictureSize";
    case PcxRefusal::layout: return "layout";
    case PcxRefusal::bytesPerLine: return "bytesPerLine";
    case PcxRefusal::dataCut: return "dataCut";
    }
    return "?";
}

PcxRefusal parsePcx(const std::vector<unsigned char> &file, PcxHeader &out)
{
    // Nothing past the header is no picture, only a claim to one: it must
    // not cost the memory of a whole picture.
    if (file.size() < headerSize)
        return PcxRefusal::tooShort;
    if (file.size() == headerSize)
        return PcxRefusal::noPixelData;
    const unsigned char *h = file.data();
    // The library computes the size from the window as 16-bit values.
    const long width = static_cast<long>(readLe16(h + 8)) - static_cast<long>(readLe16(h + 4)) + 1;
    const long height = static_cast<long>(readLe16(h + 10)) - static_cast<long>(readLe16(h + 6)) + 1;
    if (!pictureFits(width, height))
        return PcxRefusal::pictureSize;
    if (!pcxLayoutRead(h[3], h[65]))
        return PcxRefusal::layout;
    // The copy's lines are a byte a pixel, counted in a 16-bit field: a
    // 65536-pixel window fits a file's 1, 2 or 4-bit lines but not the copy's.
    if (width > 0xFFFF)
        return PcxRefusal::pictureSize;
    PcxLayout &l = out.layout;
    l.bits = h[3];
    l.planes = h[65];
    l.width = static_cast<std::size_t>(width);
    l.bytesPerLine = readLe16(h + 66);
    // Rows are padded to an even count; anything past twice the pixels is no padding.
    const std::size_t pixelBytes = pcxPixelBytes(l);
    if (l.bytesPerLine < pixelBytes || l.bytesPerLine > 2 * pixelBytes + 16)
        return PcxRefusal::bytesPerLine;
    out.height = static_cast<std::size_t>(height);
    out.rle = h[2] != 0;
    return PcxRefusal::none;
}

PcxRefusal copyPcx(const PcxHeader &header, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy,
                   Transparency &transparent)
{
    const PcxLayout &l = header.layout;
    const unsigned char *h = file.data();
    // Every row must be there: a file that ends early is cut, not padded,
    // as careful readers refuse it. The last row may lack its padding.
    Stream s{h + headerSize, h + file.size(), header.rle};
    if (!holds(s, l.bytesPerLine * l.planes * header.height - (l.bytesPerLine - pcxPixelBytes(l))))
        return PcxRefusal::dataCut;
    putHeader(header, h, copy);
    const bool alpha = hasAlphaPlane(l);
    if (alpha)
        beginAlpha(transparent, l.width, header.height);
    putRows(header, s, copy, alpha ? &transparent : nullptr);
    if (alpha)
        endAlpha(transparent);
    if (pcxCopyPlanes(l) == 1)
        putPalette(l, file, s.p, copy);
    return PcxRefusal::none;
}
