#include "lbm_reader.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "lbm_layouts.h"
#include "reader_limits.h"
#include "tga_copy.h"
#include "transparency.h"

namespace {

const std::size_t chunkHeader = 8;  // four bytes of name, four of length (big-endian)
const std::size_t formHeader = 12;  // "FORM", its length, its type
const std::size_t bmhdSize = 20;
const std::size_t dcolSize = 4;  // bits of red, green and blue, a pad byte
const unsigned maskPlane = 1;
const unsigned transparentColourMasking = 2;
const unsigned byteRun1 = 1;

bool named(const unsigned char *p, const char *id) { return std::memcmp(p, id, 4) == 0; }

// The BODY's bytes, read a stored row (or a plane of one) at a time.
struct Body {
    const unsigned char *p, *end;
    bool packed;
};

// Reads the next n stored bytes into out, or only steps over them when out
// is null: bodyCut when the data ends first, runPastRow when a ByteRun1 run
// crosses their end.
LbmRefusal unpack(Body &b, unsigned char *out, std::size_t n)
{
    if (!b.packed) {
        if (static_cast<std::size_t>(b.end - b.p) < n)
            return LbmRefusal::bodyCut;
        if (out)
            std::memcpy(out, b.p, n);
        b.p += n;
        return LbmRefusal::none;
    }
    std::size_t done = 0;
    while (done < n) {
        if (b.p == b.end)
            return LbmRefusal::bodyCut;
        const unsigned code = *b.p++;
        if (code == 128)  // no operation
            continue;
        const std::size_t k = code < 128 ? code + 1 : 257 - code;
        if (k > n - done)
            return LbmRefusal::runPastRow;
        if (code < 128) {
            if (static_cast<std::size_t>(b.end - b.p) < k)
                return LbmRefusal::bodyCut;
            if (out)
                std::memcpy(out + done, b.p, k);
            b.p += k;
        } else {
            if (b.p == b.end)
                return LbmRefusal::bodyCut;
            if (out)
                std::memset(out + done, *b.p, k);
            ++b.p;
        }
        done += k;
    }
    return LbmRefusal::none;
}

// A stored row: parts of partBytes each (an ILBM's planes, a PBM's one run of bytes).
struct RowShape {
    std::size_t parts, partBytes;
};

// Whether BODY holds every row of this shape, and left the bytes it holds
// past them.
LbmRefusal bodyHolds(Body b, const RowShape &row, std::size_t rows, std::size_t &left)
{
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t k = 0; k < row.parts; ++k)
            if (const LbmRefusal r = unpack(b, nullptr, row.partBytes); r != LbmRefusal::none)
                return r;
    left = static_cast<std::size_t>(b.end - b.p);
    return LbmRefusal::none;
}

// The stored row of a PBM: its width padded to an even count, to a multiple
// of 16, or not at all, whichever leaves the fewest bytes of BODY over (the
// first on a tie): none when BODY holds exactly the rows, one when a writer
// added a byte. When none holds them, the even width says why. BODY is
// walked once for each different padding, and no more once one leaves
// nothing over: most widths are even, many a multiple of 16.
LbmRefusal pbmRowShape(const Body &body, const LbmHeader &p, RowShape &row)
{
    const std::size_t w = p.width;
    const std::size_t paddings[] = {w + (w & 1), (w + 15) / 16 * 16, w};
    LbmRefusal first = LbmRefusal::none;
    bool found = false;
    std::size_t fewest = 0;
    for (std::size_t i = 0; i < 3 && !(found && fewest == 0); ++i) {
        const std::size_t bytes = paddings[i];
        if ((i > 0 && bytes == paddings[0]) || (i > 1 && bytes == paddings[1]))
            continue;
        std::size_t left = 0;
        const LbmRefusal r = bodyHolds(body, {1, bytes}, p.height, left);
        if (i == 0)
            first = r;
        if (r == LbmRefusal::none && (!found || left < fewest)) {
            row = {1, bytes};
            fewest = left;
            found = true;
        }
    }
    return found ? LbmRefusal::none : first;
}

// Where the picture says it is transparent, a row of it at a time: a 0 bit
// of the mask plane after its colour planes, or a pixel whose stored value
// is the transparent colour (a hold-and-modify pixel's value with its
// control bits, as netpbm compares it; deep and direct pixels have no
// index). Lasso masking (3) draws no pixel transparent.
enum class LbmMask { none, plane, colour };

LbmMask maskOf(const LbmHeader &p, LbmColours colours)
{
    if (p.masking == maskPlane)
        return LbmMask::plane;
    const bool indexed = colours != LbmColours::deep && colours != LbmColours::direct;
    return p.masking == transparentColourMasking && indexed ? LbmMask::colour : LbmMask::none;
}

void noteRowMask(const LbmHeader &p, LbmMask mask, const unsigned char *maskPlaneBits, const unsigned char *values,
                 std::size_t y, Transparency &t)
{
    for (std::size_t x = 0; x < p.width; ++x) {
        const bool opaque = mask == LbmMask::plane ? (maskPlaneBits[x / 8] >> (7 - x % 8)) & 1
                                                   : values[x] != p.transparentColour;
        noteAlpha(t, x, y, opaque ? 1 : 0, 1);
    }
}

// One stored row into the copy's row out; returns the row's stored values
// (indices, hold-and-modify ones included) that a transparent colour is
// compared with.
const unsigned char *copyRow(const LbmHeader &p, LbmColours colours, const unsigned char *stored,
                             const unsigned char palette[768], const LbmDirectLevels &levels, unsigned char *indices,
                             unsigned char *out)
{
    if (p.chunky) {
        if (stored != out)
            std::memcpy(out, stored, p.width);
    } else if (colours == LbmColours::direct) {
        lbmDirectRow(p, stored, levels, out);
    } else if (colours == LbmColours::deep) {
        lbmDeepRow(p, stored, out);
    } else if (colours == LbmColours::holdAndModify) {
        lbmRowIndices(p, stored, indices);
        lbmHoldAndModify(p, indices, palette, out);
        return indices;
    } else {
        lbmRowIndices(p, stored, out);
    }
    return out;
}

// Every row of BODY, stored in rows of this shape, into the copy, top row
// first from start on, and the mask's flags into transparent.
void copyRows(const LbmHeader &p, const RowShape &row, const unsigned char palette[768], std::size_t start,
              std::vector<unsigned char> &copy, Transparency &transparent)
{
    Body body{p.body, p.body + p.bodyLength, p.compression == byteRun1};
    const LbmColours colours = lbmColours(p);
    const LbmMask mask = maskOf(p, colours);
    const std::size_t stride = std::size_t(p.width) * (lbmCopyIsTrueColour(p) ? 3 : 1);
    LbmDirectLevels levels;
    if (colours == LbmColours::direct)
        lbmDirectLevels(p, levels);
    if (mask != LbmMask::none)
        beginAlpha(transparent, p.width, p.height);
    // A PBM row stored without padding goes straight into the copy.
    const bool inPlace = p.chunky && row.partBytes == p.width;
    std::vector<unsigned char> stored(inPlace ? 0 : row.parts * row.partBytes), indices(p.width);
    for (std::size_t y = 0; y < p.height; ++y) {
        unsigned char *out = copy.data() + start + y * stride;
        unsigned char *into = inPlace ? out : stored.data();
        for (std::size_t k = 0; k < row.parts; ++k)
            unpack(body, into + k * row.partBytes, row.partBytes);
        const unsigned char *values = copyRow(p, colours, into, palette, levels, indices.data(), out);
        if (mask != LbmMask::none)
            noteRowMask(p, mask, into + p.planes * row.partBytes, values, y, transparent);
    }
    if (mask != LbmMask::none)
        endAlpha(transparent, AlphaUse::meant);
}

void readBmhd(const unsigned char *d, LbmHeader &p)
{
    p.width = readBe16(d);
    p.height = readBe16(d + 2);
    p.planes = d[8];
    p.masking = d[9];
    p.compression = d[10];
    p.transparentColour = readBe16(d + 12);
}

// The chunks from the FORM's type to BODY: BMHD, CMAP and CAMG read, others
// skipped, and BODY's place noted.
LbmRefusal findBody(const unsigned char *f, std::size_t formEnd, LbmHeader &p)
{
    bool header = false;
    for (std::size_t at = formHeader; formEnd - at >= chunkHeader;) {
        const std::size_t data = at + chunkHeader, length = readBe32(f + at + 4);
        if (length > formEnd - data)
            return LbmRefusal::chunkLength;
        const unsigned char *id = f + at;
        if (named(id, "BODY")) {
            p.body = f + data;
            p.bodyLength = length;
            return header ? LbmRefusal::none : LbmRefusal::noHeader;
        }
        if (named(id, "BMHD") && length >= bmhdSize) {
            readBmhd(f + data, p);
            header = true;
        } else if (named(id, "CMAP")) {
            p.cmap = f + data;
            p.cmapEntries = length / 3;
        } else if (named(id, "CAMG") && length >= 4) {
            p.viewModes = readBe32(f + data);
        } else if (named(id, "DCOL") && length >= dcolSize && !p.chunky) {
            p.direct = true;
            for (unsigned c = 0; c < 3; ++c)
                p.directBits[c] = f[data + c];
        }
        // The pad byte of an odd length may be missing from the last chunk.
        const std::size_t next = data + length + (length & 1);
        if (next > formEnd)
            break;
        at = next;
    }
    return LbmRefusal::noBody;
}

// What BMHD (with CAMG) says, against what we read.
LbmRefusal bmhdRefusal(const LbmHeader &p)
{
    if (!pictureFits(p.width, p.height))
        return LbmRefusal::pictureSize;
    if (p.direct && !lbmDirectBitsRead(p))
        return LbmRefusal::directColour;
    if (!lbmLayoutRead(p))
        return LbmRefusal::planes;
    if (p.compression > byteRun1)
        return LbmRefusal::compression;
    if (p.chunky && p.masking == maskPlane)
        return LbmRefusal::pbmMask;
    return LbmRefusal::none;
}

} // namespace

const char *refusalName(LbmRefusal reason)
{
    switch (reason) {
    case LbmRefusal::none: return "none";
    case LbmRefusal::notLbm: return "notLbm";
    case LbmRefusal::chunkLength: return "chunkLength";
    case LbmRefusal::noHeader: return "noHeader";
    case LbmRefusal::noBody: return "noBody";
    case LbmRefusal::pictureSize: return "pictureSize";
    case LbmRefusal::directColour: return "directColour";
    case LbmRefusal::planes: return "planes";
    case LbmRefusal::compression: return "compression";
    case LbmRefusal::pbmMask: return "pbmMask";
    case LbmRefusal::runPastRow: return "runPastRow";
    case LbmRefusal::bodyCut: return "bodyCut";
    }
    return "?";
}

LbmRefusal parseLbm(const std::vector<unsigned char> &file, LbmHeader &p)
{
    const unsigned char *f = file.data();
    if (file.size() < formHeader || !named(f, "FORM"))
        return LbmRefusal::notLbm;
    // Writers get the FORM's own length wrong (some count its header, some
    // forget the last pad byte), so the file's end bounds it too; but every
    // chunk must fit in what is left, so that a junk length is refused here,
    // not read through.
    const std::size_t formEnd = std::min<std::size_t>(chunkHeader + std::size_t(readBe32(f + 4)), file.size());
    if (formEnd < formHeader)
        return LbmRefusal::notLbm;
    if (named(f + 8, "PBM "))
        p.chunky = true;
    else if (!named(f + 8, "ILBM"))
        return LbmRefusal::notLbm;
    if (const LbmRefusal refused = findBody(f, formEnd, p); refused != LbmRefusal::none)
        return refused;
    return bmhdRefusal(p);
}

LbmRefusal copyLbm(const LbmHeader &p, const std::vector<unsigned char> &, std::vector<unsigned char> &copy,
                   Transparency &transparent)
{
    // BODY is walked before the copy is made: a header that claims a large
    // picture over a few bytes must not cost its memory.
    const Body body{p.body, p.body + p.bodyLength, p.compression == byteRun1};
    RowShape row{lbmStoredPlanes(p), lbmPlaneBytes(p)};
    std::size_t left = 0;
    const LbmRefusal held = p.chunky ? pbmRowShape(body, p, row) : bodyHolds(body, row, p.height, left);
    if (held != LbmRefusal::none)
        return held;
    unsigned char palette[768];
    lbmCopyPalette(p, palette);
    const std::size_t start = startTgaCopy(copy, p.width, p.height, lbmCopyIsTrueColour(p) ? nullptr : palette);
    copyRows(p, row, palette, start, copy, transparent);
    return LbmRefusal::none;
}
