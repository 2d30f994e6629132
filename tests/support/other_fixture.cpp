/*
 * Builds TGA and PCX files in memory, with numbers stored low byte first. makeTga writes its
 * header, id, map and data as given and can add an extension area and footer. The PCX writers
 * share pcxHeader and pcxRow: makePcx8 and makePcx24 split a whole picture into lines themselves,
 * while makePcx takes ready lines and lets a test set header bytes freely. makePcx8 ends with the
 * palette from pcxPalette; a makePcx caller who wants one passes it as the trailer.
 */
#include "other_fixture.h"

#include <algorithm>

namespace {

void le16(Bytes &v, unsigned x)
{
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}

// PCX RLE: a count byte (0xC0 | n) before a repeated byte, or a lone byte below 0xC0.
void pcxRow(Bytes &out, const Bytes &row)
{
    for (size_t x = 0; x < row.size();) {
        // A run stops at 63, the most that the six low bits of a count byte hold. Each call packs
        // a single line, so runs don't cross lines.
        size_t run = 1;
        while (x + run < row.size() && run < 63 && row[x + run] == row[x])
            ++run;
        // A lone byte of 0xC0 or more would read as a count, so it gets a count of 1: 0xC5 is
        // written as 0xC1 0xC5.
        if (run > 1 || (row[x] & 0xC0) == 0xC0)
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        out.push_back(row[x]);
        x += run;
    }
}

Bytes pcxHeader(int width, int height, int planes, int bytesPerLine)
{
    // makePcx overwrites bytes 1 to 3 (version, encoding, bits) afterwards, so their positions
    // must stay.
    Bytes h{10, 5, 1, 8};
    le16(h, 0);
    le16(h, 0);
    // The header holds the last column and row, not the size: width 7 is stored as 6.
    le16(h, static_cast<unsigned>(width - 1));
    le16(h, static_cast<unsigned>(height - 1));
    le16(h, 72);
    le16(h, 72);
    // The 16 bytes so far are followed by 48 for the 16-colour palette, left zero here and filled
    // by makePcx at offset 16.
    h.resize(16 + 48, 0);
    h.push_back(0);
    h.push_back(static_cast<std::uint8_t>(planes));
    le16(h, static_cast<unsigned>(bytesPerLine));
    le16(h, 1);
    h.resize(128, 0);
    return h;
}

} // namespace

Bytes makeTga(const TgaFile &s)
{
    Bytes f{static_cast<std::uint8_t>(s.id.size()), s.mapType, s.imageType};
    le16(f, s.mapFirst);
    le16(f, s.mapLength);
    f.push_back(s.mapEntryBits);
    le16(f, 0);
    le16(f, 0);
    le16(f, s.width);
    le16(f, s.height);
    f.push_back(s.bits);
    f.push_back(s.descriptor);
    f.insert(f.end(), s.id.begin(), s.id.end());
    f.insert(f.end(), s.map.begin(), s.map.end());
    f.insert(f.end(), s.data.begin(), s.data.end());
    if (s.attributesType >= 0) {
        // Taken before the area is added, so it is the offset of the area's first byte: 18 header
        // bytes and 12 of data give 30.
        const std::uint32_t extension = static_cast<std::uint32_t>(f.size());
        Bytes area(495, 0);
        // Only the stated size changes with extensionSize; the area written stays 495 bytes, with
        // the attributes type in its last one.
        area[0] = static_cast<std::uint8_t>(s.extensionSize);
        area[1] = static_cast<std::uint8_t>(s.extensionSize >> 8);
        area[494] = static_cast<std::uint8_t>(s.attributesType);
        f.insert(f.end(), area.begin(), area.end());
        // The footer is 26 bytes: this offset, a zero developer offset and the 18-byte signature.
        // It must come last, since readers look for it at the end of the file.
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<std::uint8_t>(extension >> (8 * i)));
        le16(f, 0);  // no developer area
        le16(f, 0);
        const char signature[] = "TRUEVISION-XFILE.";
        f.insert(f.end(), signature, signature + sizeof signature);  // with its closing 0
    }
    return f;
}

Bytes tgaPixels24(int width, int height, const std::vector<Rgb> &pixels)
{
    Bytes d;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const Rgb &c = pixels[static_cast<size_t>(y * width + x)];
            d.insert(d.end(), {c.b, c.g, c.r});
        }
    return d;
}

Bytes makePcx8(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices,
               int bytesPerLine)
{
    // A negative value asks for the width rounded up to even, so 5 becomes 6. A given value below
    // the width cuts the rows short.
    if (bytesPerLine < 0)
        bytesPerLine = width + width % 2;
    Bytes f = pcxHeader(width, height, 1, bytesPerLine);
    for (int y = 0; y < height; ++y) {
        Bytes row(indices.begin() + y * width, indices.begin() + (y + 1) * width);
        row.resize(static_cast<size_t>(bytesPerLine), 0);
        pcxRow(f, row);
    }
    const Bytes trailer = pcxPalette(palette);
    f.insert(f.end(), trailer.begin(), trailer.end());
    return f;
}

Bytes makePcx24(int width, int height, const std::vector<Rgb> &pixels)
{
    const int bytesPerLine = width + width % 2;
    Bytes f = pcxHeader(width, height, 3, bytesPerLine);
    for (int y = 0; y < height; ++y)
        for (int plane = 0; plane < 3; ++plane) {
            // Each plane's line is padded and packed separately: all reds of the row, then the
            // greens, then the blues.
            Bytes row;
            for (int x = 0; x < width; ++x) {
                const Rgb &c = pixels[static_cast<size_t>(y * width + x)];
                row.push_back(plane == 0 ? c.r : plane == 1 ? c.g : c.b);
            }
            row.resize(static_cast<size_t>(bytesPerLine), 0);
            pcxRow(f, row);
        }
    return f;
}

Bytes makePcx(const PcxFile &s)
{
    int bytesPerLine = s.bytesPerLine;
    if (bytesPerLine < 0) {
        bytesPerLine = 0;
        for (const Bytes &line : s.lines)
            bytesPerLine = std::max(bytesPerLine, static_cast<int>(line.size()));
        bytesPerLine += bytesPerLine % 2;
    }
    Bytes f = pcxHeader(s.width, s.height, s.planes, bytesPerLine);
    f[1] = s.version;
    f[2] = s.encoding;
    f[3] = s.bits;
    // Entry i takes the three bytes from 16 + 3 * i, so entry 2 fills 22 to 24; entries past the
    // sixteenth are ignored.
    for (size_t i = 0; i < s.headerPalette.size() && i < 16; ++i) {
        f[16 + 3 * i] = s.headerPalette[i].r;
        f[17 + 3 * i] = s.headerPalette[i].g;
        f[18 + 3 * i] = s.headerPalette[i].b;
    }
    for (const Bytes &line : s.lines) {
        Bytes padded = line;
        // The max keeps a line longer than the stated bytesPerLine whole instead of cutting it.
        padded.resize(std::max(padded.size(), static_cast<size_t>(bytesPerLine)), 0);
        if (s.encoding == 0)
            f.insert(f.end(), padded.begin(), padded.end());
        else
            pcxRow(f, padded);
    }
    f.insert(f.end(), s.trailer.begin(), s.trailer.end());
    return f;
}

Bytes pcxPalette(const std::vector<Rgb> &palette)
{
    Bytes t{12};
    for (size_t i = 0; i < 256; ++i) {
        // Always 256 entries: missing ones take the default Rgb and surplus ones are dropped.
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        t.insert(t.end(), {c.r, c.g, c.b});
    }
    return t;
}

Bytes packedBits(const std::vector<std::uint8_t> &values, unsigned bits)
{
    Bytes out((values.size() * bits + 7) / 8, 0);
    for (size_t i = 0; i < values.size(); ++i) {
        // bits must be 1, 2, 4 or 8, so that no value straddles two bytes. At 4 bits, the values
        // 1, 2, 3 shift by 4, 0 and 4 and give 0x12 0x30.
        const size_t bit = i * bits;
        out[bit / 8] |= static_cast<std::uint8_t>((values[i] & ((1u << bits) - 1)) << (8 - bits - bit % 8));
    }
    return out;
}
