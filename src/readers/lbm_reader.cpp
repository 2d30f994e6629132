#include "lbm_reader.h"

#include <algorithm>
#include <cstring>

#include "lbm_layouts.h"
#include "reader_limits.h"

namespace {

const std::size_t chunkHeader = 8;  // four bytes of name, four of length (big-endian)
const std::size_t formHeader = 12;  // "FORM", its length, its type
const std::size_t bmhdSize = 20;
const unsigned maskPlane = 1;
const unsigned byteRun1 = 1;

const std::size_t bmpHeaders = 14 + 40;
const std::size_t bmpPalette = 256 * 4;

bool named(const unsigned char *p, const char *id) { return std::memcmp(p, id, 4) == 0; }

unsigned readBe16(const unsigned char *p) { return (p[0] << 8) | p[1]; }

std::uint32_t readBe32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The BODY's bytes, read a stored row (or a plane of one) at a time.
struct Body {
    const unsigned char *p, *end;
    bool packed;
};

// Reads the next n stored bytes into out, or only steps over them when out
// is null. False when the data ends first or a ByteRun1 run crosses their end.
bool unpack(Body &b, unsigned char *out, std::size_t n)
{
    if (!b.packed) {
        if (static_cast<std::size_t>(b.end - b.p) < n)
            return false;
        if (out)
            std::memcpy(out, b.p, n);
        b.p += n;
        return true;
    }
    std::size_t done = 0;
    while (done < n) {
        if (b.p == b.end)
            return false;
        const unsigned code = *b.p++;
        if (code == 128)  // no operation
            continue;
        if (code < 128) {
            const std::size_t k = code + 1;
            if (k > n - done || static_cast<std::size_t>(b.end - b.p) < k)
                return false;
            if (out)
                std::memcpy(out + done, b.p, k);
            b.p += k;
            done += k;
        } else {
            const std::size_t k = 257 - code;
            if (k > n - done || b.p == b.end)
                return false;
            if (out)
                std::memset(out + done, *b.p, k);
            ++b.p;
            done += k;
        }
    }
    return true;
}

// A stored row: parts of partBytes each (an ILBM's planes, a PBM's one run of bytes).
struct RowShape {
    std::size_t parts, partBytes;
};

// The bytes BODY holds past every row of this shape; false when it holds
// fewer than all the rows.
bool bodyHolds(Body b, const RowShape &row, std::size_t rows, std::size_t &left)
{
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t k = 0; k < row.parts; ++k)
            if (!unpack(b, nullptr, row.partBytes))
                return false;
    left = static_cast<std::size_t>(b.end - b.p);
    return true;
}

// The stored row of a PBM: its width padded to an even count, to a multiple
// of 16, or not at all, whichever leaves the fewest bytes of BODY over (the
// first on a tie): none when BODY holds exactly the rows, one when a writer
// added a byte.
bool pbmRowShape(const Body &body, const LbmPicture &p, RowShape &row)
{
    const std::size_t w = p.width;
    const std::size_t paddings[] = {w + (w & 1), (w + 15) / 16 * 16, w};
    bool found = false;
    std::size_t fewest = 0;
    for (std::size_t bytes : paddings) {
        std::size_t left = 0;
        if (bodyHolds(body, {1, bytes}, p.height, left) && (!found || left < fewest)) {
            row = {1, bytes};
            fewest = left;
            found = true;
        }
    }
    return found;
}

void putLe16(unsigned char *p, std::size_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void putLe32(unsigned char *p, std::size_t v)
{
    putLe16(p, v & 0xFFFF);
    putLe16(p + 2, v >> 16);
}

// Sizes copy to a whole BMP of zeros but for its headers and palette; rows
// of stride bytes start at the returned offset.
std::size_t startBmp(const LbmPicture &p, bool trueColour, std::size_t stride, std::vector<unsigned char> &copy)
{
    const std::size_t offBits = bmpHeaders + (trueColour ? 0 : bmpPalette);
    const std::size_t size = offBits + stride * p.height;
    copy.assign(size, 0);
    unsigned char *b = copy.data();
    b[0] = 'B';
    b[1] = 'M';
    putLe32(b + 2, size);
    putLe32(b + 10, offBits);
    putLe32(b + 14, 40);
    putLe32(b + 18, p.width);
    putLe32(b + 22, p.height);
    putLe16(b + 26, 1);
    putLe16(b + 28, trueColour ? 24 : 8);
    putLe32(b + 34, stride * p.height);
    putLe32(b + 46, trueColour ? 0 : 256);
    if (!trueColour) {
        unsigned char palette[768];
        lbmCopyPalette(p, palette);
        for (std::size_t i = 0; i < 256; ++i) {
            b[bmpHeaders + 4 * i] = palette[3 * i + 2];
            b[bmpHeaders + 4 * i + 1] = palette[3 * i + 1];
            b[bmpHeaders + 4 * i + 2] = palette[3 * i];
        }
    }
    return offBits;
}

bool decodeBody(const LbmPicture &p, Body body, std::vector<unsigned char> &copy)
{
    RowShape row{lbmStoredPlanes(p), lbmPlaneBytes(p)};
    if (p.chunky) {
        if (!pbmRowShape(body, p, row))
            return false;
    } else if (std::size_t left = 0; !bodyHolds(body, row, p.height, left)) {
        // Checked before the copy is made: a header that claims a large
        // picture over a few bytes must not cost its memory.
        return false;
    }

    const bool trueColour = lbmCopyIsTrueColour(p);
    const std::size_t stride = ((trueColour ? 3 : 1) * std::size_t(p.width) + 3) / 4 * 4;
    const std::size_t start = startBmp(p, trueColour, stride, copy);
    unsigned char palette[768];
    lbmCopyPalette(p, palette);
    const LbmColours colours = lbmColours(p);
    std::vector<unsigned char> stored(row.parts * row.partBytes), indices(p.width);
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t k = 0; k < row.parts; ++k)
            unpack(body, stored.data() + k * row.partBytes, row.partBytes);
        unsigned char *out = copy.data() + start + (p.height - 1 - y) * stride;
        if (p.chunky)
            std::memcpy(out, stored.data(), p.width);
        else if (colours == LbmColours::deep)
            lbmDeepRow(p, stored.data(), out);
        else if (colours == LbmColours::holdAndModify) {
            lbmRowIndices(p, stored.data(), indices.data());
            lbmHoldAndModify(p, indices.data(), palette, out);
        } else
            lbmRowIndices(p, stored.data(), out);
    }
    return true;
}

void readBmhd(const unsigned char *d, LbmPicture &p)
{
    p.width = readBe16(d);
    p.height = readBe16(d + 2);
    p.planes = d[8];
    p.masking = d[9];
    p.compression = d[10];
    p.transparentColour = readBe16(d + 12);
}

} // namespace

bool mendLbm(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy)
{
    const unsigned char *f = file.data();
    if (file.size() < formHeader || !named(f, "FORM"))
        return false;
    // Writers get the FORM's own length wrong (some count its header, some
    // forget the last pad byte), so the file's end bounds it too; but every
    // chunk must fit in what is left, so that a junk length is refused here,
    // not read through.
    const std::size_t formEnd = std::min<std::size_t>(chunkHeader + std::size_t(readBe32(f + 4)), file.size());
    if (formEnd < formHeader)
        return false;
    LbmPicture p;
    if (named(f + 8, "PBM "))
        p.chunky = true;
    else if (!named(f + 8, "ILBM"))
        return false;

    bool header = false;
    for (std::size_t at = formHeader; formEnd - at >= chunkHeader;) {
        const std::size_t data = at + chunkHeader, length = readBe32(f + at + 4);
        if (length > formEnd - data)
            return false;
        const unsigned char *id = f + at;
        if (named(id, "BODY")) {
            if (!header || !pictureFits(p.width, p.height) || !lbmLayoutRead(p) || p.compression > byteRun1 ||
                (p.chunky && p.masking == maskPlane))
                return false;
            return decodeBody(p, {f + data, f + data + length, p.compression == byteRun1}, copy);
        }
        if (named(id, "BMHD") && length >= bmhdSize) {
            readBmhd(f + data, p);
            header = true;
        } else if (named(id, "CMAP")) {
            p.cmap = f + data;
            p.cmapEntries = length / 3;
        } else if (named(id, "CAMG") && length >= 4) {
            p.viewModes = readBe32(f + data);
        }
        // The pad byte of an odd length may be missing from the last chunk.
        const std::size_t next = data + length + (length & 1);
        if (next > formEnd)
            break;
        at = next;
    }
    return false;
}
