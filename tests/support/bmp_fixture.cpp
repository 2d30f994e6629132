/*
 * Builds BMP files in memory from a plain description, and works out the colours a test should
 * expect once they are loaded. The pixel helpers turn a picture given top row first into stored
 * rows, bottom row first. Their result goes into a BmpFile's data, and makeBmp joins file header,
 * info header, masks, palette and data. makeBmp does not check the fields against each other, so a
 * test can also describe an inconsistent file.
 */
#include "bmp_fixture.h"

#include <cstdio>

namespace {

void le16(Bytes &v, unsigned x)
{
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}

void le32(Bytes &v, std::uint32_t x)
{
    le16(v, x & 0xFFFF);
    le16(v, x >> 16);
}

std::uint8_t scale(unsigned value, unsigned bits)
{
    // The library widens a channel by repeating its top bits.
    const unsigned kept = value >> (8 - bits);
    // The kept bits go back to the top and their own highest bits fill the gap, so 0 stays 0 and
    // 255 stays 255. For 200 at 5 bits, kept is 25 and the result is 200 | 6 = 206. bits must be 4
    // to 8 for both shifts to be valid.
    return static_cast<std::uint8_t>((kept << (8 - bits)) | (kept >> (2 * bits - 8)));
}

} // namespace

std::string describe(const Rgb &c)
{
    char text[32];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

Bytes makeBmp(const BmpFile &s)
{
    Bytes header;
    le32(header, s.headerSize);
    // The 12-byte header has 16-bit sizes and ends at the bit count, so compression, colorsUsed
    // and masks have no effect on it.
    if (s.headerSize == 12) {
        le16(header, static_cast<unsigned>(s.width));
        le16(header, static_cast<unsigned>(s.height));
        le16(header, 1);
        le16(header, s.bitCount);
    } else {
        le32(header, static_cast<std::uint32_t>(s.width));
        // A negative height wraps to its two's complement form, which carries the sign into the
        // file.
        le32(header, static_cast<std::uint32_t>(s.height));
        le16(header, 1);
        le16(header, s.bitCount);
        le32(header, s.compression);
        le32(header, static_cast<std::uint32_t>(s.data.size()));
        le32(header, 2835);
        le32(header, 2835);
        le32(header, static_cast<std::uint32_t>(s.colorsUsed >= 0 ? s.colorsUsed : static_cast<std::int64_t>(s.palette.size())));
        le32(header, 0);
        for (std::uint32_t m : s.masks)
            if (s.headerSize > 40)
                le32(header, m);
        // The fields above take 40 bytes plus 4 for each mask. This pads them with zeros or cuts
        // them to the stated size: with a 52-byte header and four masks, 56 bytes become 52 and
        // the fourth mask is lost.
        header.resize(s.headerSize, 0);
        // Must come after the resize, which makes sure that bytes 56 to 59 exist. Four masks end
        // just before them, at 40 + 16.
        if (s.headerSize >= 108)
            header[56] = 'B', header[57] = 'G', header[58] = 'R', header[59] = 's';  // sRGB colour space
    }
    Bytes extras;
    if (s.headerSize == 40)
        for (std::uint32_t m : s.masks)
            le32(extras, m);
    for (const Rgb &c : s.palette) {
        extras.push_back(c.b);
        extras.push_back(c.g);
        extras.push_back(c.r);
        if (s.headerSize != 12)
            extras.push_back(0);
    }
    // The file header takes 14 bytes: the two letters and three 32-bit fields. With a 40-byte
    // header and eight palette entries the data starts at 14 + 40 + 32 = 86.
    const std::uint32_t naturalOff = static_cast<std::uint32_t>(14 + header.size() + extras.size());
    // An explicit offBits changes only the number written. The data still follows the palette, and
    // the size field uses naturalOff so that it matches the real length.
    const std::uint32_t off = s.offBits >= 0 ? static_cast<std::uint32_t>(s.offBits) : naturalOff;

    Bytes file{'B', 'M'};
    le32(file, static_cast<std::uint32_t>(naturalOff + s.data.size()));
    le32(file, 0);
    le32(file, off);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), extras.begin(), extras.end());
    file.insert(file.end(), s.data.begin(), s.data.end());
    return file;
}

Bytes rows24(int width, int height, const std::vector<Rgb> &pixels)
{
    Bytes data;
    // Three pixels take 9 bytes, so 3 more complete the row; the outer % 4 turns a padding of 4
    // into 0.
    const int pad = (4 - (width * 3) % 4) % 4;
    // Bottom row first is what a positive height means, so use this data with one. pixels must
    // hold width * height entries, as the index is not checked.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb &c = pixels[static_cast<size_t>(y * width + x)];
            data.insert(data.end(), {c.b, c.g, c.r});
        }
        data.insert(data.end(), static_cast<size_t>(pad), 0);
    }
    return data;
}

Bytes rows8(int width, int height, const std::vector<std::uint8_t> &indices)
{
    Bytes data;
    const int pad = (4 - width % 4) % 4;
    for (int y = height - 1; y >= 0; --y) {
        data.insert(data.end(), indices.begin() + y * width, indices.begin() + (y + 1) * width);
        data.insert(data.end(), static_cast<size_t>(pad), 0);
    }
    return data;
}

Bytes rowsOf(int width, int height, unsigned bitCount, const std::vector<std::uint64_t> &values)
{
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 4 bits are 20 bits, giving 4
    // bytes.
    const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    // The zeros matter: small pixels are ORed in below, and padding bytes are not written again.
    Bytes data(stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = data.data() + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint64_t v = values[static_cast<size_t>(y * width + x)];
            const size_t bit = static_cast<size_t>(x) * bitCount;
            // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
            // 0. A value must fit in bitCount bits, or it spills into its left neighbour.
            if (bitCount < 8)
                row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bitCount - bit % 8));
            else
                for (unsigned i = 0; i < bitCount / 8; ++i)
                    row[bit / 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    return data;
}

Bytes rle8(int width, int height, const std::vector<std::uint8_t> &indices)
{
    Bytes data;
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t *row = indices.data() + y * width;
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && run < 255 && row[x + run] == row[x])
                ++run;
            data.push_back(static_cast<std::uint8_t>(run));
            data.push_back(row[x]);
            x += run;
        }
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return data;
}

Bytes bmp24(int width, int height, const std::vector<Rgb> &pixels)
{
    BmpFile s;
    s.width = width;
    s.height = height;
    s.data = rows24(width, height, pixels);
    return makeBmp(s);
}

// Returns the description, not the bytes, so that a test can change single fields before calling
// makeBmp.
BmpFile paletted8(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices)
{
    BmpFile s;
    s.width = width;
    s.height = height;
    s.bitCount = 8;
    s.palette = palette;
    s.data = rows8(width, height, indices);
    return s;
}

Bytes bmp8(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices)
{
    return makeBmp(paletted8(width, height, palette, indices));
}

// The stream is stored as given, so it may break off or disagree with width and height.
Bytes bmpRle8Stream(int width, int height, const std::vector<Rgb> &palette, const Bytes &stream)
{
    BmpFile s;
    s.width = width;
    s.height = height;
    s.bitCount = 8;
    s.compression = 1;
    s.palette = palette;
    s.data = stream;
    return makeBmp(s);
}

Bytes bmpRle8(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices)
{
    return bmpRle8Stream(width, height, palette, rle8(width, height, indices));
}

Rgb through16(Rgb c) { return {scale(c.r, 5), scale(c.g, 6), scale(c.b, 5)}; }

Rgb paletteThrough16(Rgb c)
{
    // The first step leaves the top six bits of a channel unchanged, and the second reads no more
    // than those.
    return through16({scale(c.r, 6), scale(c.g, 6), scale(c.b, 6)});
}

std::vector<Rgb> through16Each(const std::vector<Rgb> &colours)
{
    std::vector<Rgb> out;
    for (const Rgb &c : colours)
        out.push_back(through16(c));
    return out;
}

Rgb grey(std::uint8_t level) { return {level, level, level}; }

std::vector<Rgb> testPalette()
{
    return {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {20, 180, 60}, {30, 60, 220}, {250, 200, 10}, {128, 128, 128}, {90, 40, 160}};
}

std::vector<std::uint8_t> testIndices(int width, int height, int seed)
{
    // Flat areas with some detail, like a sprite.
    std::vector<std::uint8_t> v(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            v[static_cast<size_t>(y * width + x)] =
                static_cast<std::uint8_t>(x < width / 3 ? (y + seed) % 8 : ((x * 7 + y * 3 + seed) % 11 < 4 ? 1 + (x + seed) % 7 : 5));
    return v;
}

// Each index must lie inside palette; shown() is the variant that accepts indices past its end.
std::vector<Rgb> colours(const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices)
{
    std::vector<Rgb> out;
    for (std::uint8_t i : indices)
        out.push_back(palette[i]);
    return out;
}
