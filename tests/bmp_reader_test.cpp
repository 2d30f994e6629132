// The BMP reader as a table: each row a file made by the fixture writer and
// the verdict, refused or loaded with these dimensions and pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <unistd.h>

#include "bmp_fixture.h"
#include "bmp_reader.h"
#include "in_process.h"
#include "reader_limits.h"
#include "texts.h"
#include "tool_run.h"

namespace {

using Indices = std::vector<std::uint8_t>;


// pal and the rgb list further down are namespace-scope constants, initialised in the order they
// stand in the file, so both must stay above the table that cases() fills. The palette has eight
// entries (GapAfterPalette counts them in its offset), so an index of 8 or more has no colour of
// its own.
const std::vector<Rgb> pal = testPalette();

// The expected reason is part of the row, so a file built for a refusal should break one rule
// only. Where it breaks two, the row also pins which of them the reader reports, as JpegInside
// does with its bit count of 0.
ReaderVerdict refused(std::string name, BmpRefusal reason, Bytes file)
{
    return refusedFor(std::move(name), "bmp", std::move(file), (readFile<parseBmp, copyBmp>), reason);
}
// The pixels are listed top row first, whichever way the file stores its rows, and h is the
// positive row count even where the header's height is negative. Colours must already have gone
// through through16, since that is how the tool shows them.
ReaderVerdict loads(std::string name, Bytes file, int w, int h, std::vector<Rgb> pixels)
{
    return loadedAs(std::move(name), "bmp", std::move(file), w, h, std::move(pixels));
}

BmpFile paletted(int w, int h, const Indices &idx) { return paletted8(w, h, pal, idx); }

// The stream goes in exactly as given: the end-of-line (0, 0) and end-of-bitmap (0, 1) codes, and
// the pad byte after an odd-length absolute block, are up to the caller. Compression 1 is RLE8 and
// gets 8 bits; any other value gets 4, which is meant for 2, RLE4.
BmpFile rle(int w, int h, Bytes stream, std::uint32_t compression = 1)
{
    BmpFile s;
    s.width = w;
    s.height = h;
    s.bitCount = compression == 1 ? 8 : 4;
    s.compression = compression;
    s.palette = pal;
    s.data = std::move(stream);
    return s;
}

// Stored rows reversed: the same picture written top row first.
Bytes flipRows(const Bytes &data, int height)
{
    // Works only on whole rows, because the stride, padding included, is found by dividing. A 5x3
    // picture at 8 bits holds 24 bytes, so 8 a row. height is the positive row count; cut data
    // must be cut after flipping, not before.
    const size_t stride = data.size() / static_cast<size_t>(height);
    Bytes out;
    for (int y = height - 1; y >= 0; --y)
        out.insert(out.end(), data.begin() + static_cast<long>(stride * static_cast<size_t>(y)),
                   data.begin() + static_cast<long>(stride * static_cast<size_t>(y + 1)));
    return out;
}

// Widens by repeating the top bits below the value: 10 becomes 80 | 2 = 82, and 31 becomes 255. v
// must fit in 5 bits, or the cast drops its top. This is not quite the rounding that expanded
// does: 3 gives 24 here and 25 there, before through16.
std::uint8_t e5(unsigned v) { return static_cast<std::uint8_t>(v << 3 | v >> 2); }
// The same for 6 bits, so v is at most 63: 40 becomes 160 | 2 = 162.
std::uint8_t e6(unsigned v) { return static_cast<std::uint8_t>(v << 2 | v >> 4); }

// The description is taken by value, so one base picture can serve many rows without a change
// leaking from one into the next. The change is made before the bytes are built; bytes that
// makeBmp writes itself, such as the signature, have to be altered afterwards.
Bytes with(BmpFile s, const std::function<void(BmpFile &)> &change)
{
    change(s);
    return makeBmp(s);
}

// A bit-field layout: masks, bit count, where the masks are stored.
struct Shape {
    std::string name;
    // Bits in a stored pixel. A mask may reach beyond them, and that is a case of its own below.
    std::uint16_t bits;
    // The masks as the file states them; 0 means that the channel is absent. For alpha, 0 also
    // means that no pixel is expected to turn into the mask colour.
    std::uint32_t r, g, b, a;
    // With 40 bytes the masks follow the header; from 52 on the header has room for red, green and
    // blue, and from 56 on for alpha too.
    std::uint32_t headerSize = 40;
    // 3 is bit fields with three masks; 6 is alpha bit fields, which has a fourth mask even behind
    // a 40-byte header.
    std::uint32_t compression = 3;
};

// Counts the zero bits below the lowest set bit: 0x0E gives 1 and 0x001FFC00 gives 10. The test
// for a zero mask is what ends the loop for an absent channel, which gives 0. Holes higher up are
// not looked at, so 0x0D80 gives 7.
unsigned shiftOf(std::uint32_t mask)
{
    unsigned n = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// What a channel of value v under this mask shows: v x 255 / max, rounded,
// where max is the mask shifted down.
std::uint8_t expanded(std::uint32_t mask, std::uint32_t v)
{
    // For mask 0x0E the maximum is 7, so a value of 2 is 72.86 and shows as 73. An absent channel
    // has a maximum of 0 and must return before the division.
    const std::uint32_t max = mask >> shiftOf(mask);
    return max == 0 ? 0 : static_cast<std::uint8_t>(std::lround(v * 255.0 / max));
}

// A 3x2 picture in the shape, each channel spanning its range (full, empty,
// halfway and between), alpha on in some pixels so that it must be dropped;
// and the pixels it shows.
std::pair<BmpFile, std::vector<Rgb>> bitFieldPicture(const Shape &sh)
{
    std::vector<std::uint64_t> values;
    std::vector<Rgb> want;
    // Picks one of six levels for a channel. The final & keeps a level inside a mask with holes:
    // 0xA000 shifted down is 5 (binary 101), so its half, 2, becomes 0. It also turns the fixed
    // level 1 into 0 where the mask is 0.
    auto level = [](std::uint32_t mask, int i) {
        const std::uint32_t max = mask >> shiftOf(mask);
        const std::uint32_t levels[] = {max, 0, max / 2, max / 3, 1, max / 3 * 2};
        return levels[i % 6] & max;
    };
    for (int i = 0; i < 6; ++i) {
        // The offsets 2 and 4 put the channels at different levels in one pixel, so that swapped
        // channels show: pixel 0 has red full, green at half and blue at 1. Alpha alternates, 0 in
        // the even pixels and full in the odd ones.
        const std::uint32_t r = level(sh.r, i), g = level(sh.g, i + 2), b = level(sh.b, i + 4), a = level(sh.a, i % 2 ? 0 : 1);
        const std::uint32_t pixel = r << shiftOf(sh.r) | g << shiftOf(sh.g) | b << shiftOf(sh.b) | a << shiftOf(sh.a);
        values.push_back(pixel);
        // The expected colour is read back from the finished pixel and not taken from r, g and b,
        // because overlapping masks change each other's bits. With 0xFF00, 0x0FF0 and 0x00FF,
        // pixel 0 is 0xFFF1: green went in as 127 and reads as 255.
        auto under = [&](std::uint32_t mask) { return expanded(mask, (pixel & mask) >> shiftOf(mask)); };
        // Alpha below half its full value is the mask colour, where the headers give an alpha mask.
        const bool alphaMask = sh.a != 0 && (sh.compression == 6 || sh.headerSize >= 56);
        // As alpha is 0 in the even pixels, those expect the mask colour and the odd ones their
        // own. Doubling a instead of halving the maximum keeps one-bit alpha right: 2 x 1 is above
        // 1, so a set bit counts as opaque.
        if (alphaMask && 2 * a <= sh.a >> shiftOf(sh.a))
            want.push_back({255, 0, 255});
        else
            want.push_back(through16({under(sh.r), under(sh.g), under(sh.b)}));
    }
    BmpFile s;
    s.width = 3;
    s.height = 2;
    s.bitCount = sh.bits;
    s.compression = sh.compression;
    s.headerSize = sh.headerSize;
    s.masks = {sh.r, sh.g, sh.b};
    // Decided by the header and the compression, not by whether sh.a is 0: where the format has a
    // place for the alpha mask, it is stated even when it is empty. The condition must match the
    // one used for alphaMask above.
    if (sh.compression == 6 || sh.headerSize >= 56)
        s.masks.push_back(sh.a);
    s.data = rowsOf(3, 2, sh.bits, values);
    return {s, want};
}

void bitFieldCases(std::vector<ReaderVerdict> &t)
{
    // Two rows are used again below by their position: shapes[1] is the base of the repacked
    // cases, and shapes[9] that of the cut alpha masks, which needs a 40-byte header with
    // compression 6. New shapes belong at the end.
    const std::vector<Shape> shapes = {
        {"Bitfields231At16", 16, 0x30, 0x0E, 0x01, 0},
        {"Bitfields11_11_10At32", 32, 0xFFE00000, 0x001FFC00, 0x000003FF, 0},
        {"Bitfields10_10_10_2At32V5", 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, 124},
        {"Bitfields2_10_10_10At32V4", 32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000, 108},
        {"ChannelsInTheTopBitsAt16", 16, 0xF000, 0x0F00, 0x00F0, 0},
        {"ChannelsInTheTopBitsAt32", 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0},
        {"X8B8G8R8", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
        {"B5G6R5In52ByteHeader", 16, 0x001F, 0x07E0, 0xF800, 0, 52},
        {"A4R4G4B4In56ByteHeader", 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 56},
        {"A1R9G2B4AlphaBitfields", 16, 0x7FC0, 0x0030, 0x000F, 0x8000, 40, 6},
        {"A4R4G4B4AlphaBitfieldsV5", 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 124, 6},
        {"A1R5G5B5WithAlphaMask", 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 56},
        {"A8R8G8B8WithAlphaMask", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 124},
        {"A8R8G8B8AlphaBitfields", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 40, 6},
        {"GreenMaskAloneDiffersFrom555", 16, 0x7C00, 0x03C0, 0x001F, 0},
        {"ZeroRedMaskGivesNoRed", 16, 0, 0xFF00, 0x00FF, 0},
        {"AllMasksZeroGiveBlack", 32, 0, 0, 0, 0},
        {"MasksWithHoles", 16, 0xA000, 0x0D80, 0x0013, 0},
        {"OneBitChannelsAt32", 32, 0x80000000, 0x00010000, 0x00000001, 0},
        {"SixteenBitChannelAt32", 32, 0xFFFF0000, 0x0000FF00, 0x000000FF, 0},
        {"OverlappingMasks", 16, 0xFF00, 0x0FF0, 0x00FF, 0},
    };
    for (const Shape &sh : shapes) {
        const auto [layout, want] = bitFieldPicture(sh);
        t.push_back(loads(sh.name, makeBmp(layout), 3, 2, want));
    }

    // Anchors for the scaling: 11-bit 61 is 7.6, 10-bit 31 is 7.73 and
    // 11-bit 29 is 3.61, which round up across a step of the working depth.
    BmpFile s;
    s.width = 2;
    s.height = 1;
    s.bitCount = 32;
    s.compression = 3;
    s.masks = {0xFFE00000, 0x001FFC00, 0x000003FF};
    // The second pixel checks the other end: full red and blue must reach 255, and green, 1023 of
    // 2047, is 127.44 and must round down to 127.
    s.data = rowsOf(2, 1, 32, {61u << 21 | 29u << 10 | 31u, 2047u << 21 | 1023u << 10 | 1023u});
    t.push_back(loads("BitfieldsScaleWithRounding", makeBmp(s), 2, 1, {through16({8, 4, 8}), through16({255, 127, 255})}));
    BmpFile s231 = s;
    s231.bitCount = 16;
    s231.masks = {0x30, 0x0E, 0x01};
    // The first value has red 1 of 3 (85), green 2 of 7 (72.86, so 73) and blue 1 of 1 (255). The
    // second has red 2 (170), green 5 (182.14, so 182) and no blue; its 0xFFC0 lies outside all
    // three masks and must not change a thing.
    s231.data = rowsOf(2, 1, 16, {0x10 | 0x04 | 0x01, 0x20 | 0x0A | 0xFFC0});
    t.push_back(loads("Bitfields231Values", makeBmp(s231), 2, 1, {through16({85, 73, 255}), through16({170, 182, 0})}));

    // Bits of a mask beyond a 16-bit pixel are never set in it.
    const auto [p555, want555] = bitFieldPicture({"", 16, 0x7C00, 0x03E0, 0x001F, 0});
    // Cut to the pixel's 16 bits, these are the 5-5-5 masks again. Scaling by the uncut red mask
    // would divide by 0x3FFFDF instead of 31, and even full red would come out as 0.
    t.push_back(loads("MaskBitsAboveSixteenBitPixelsAreIgnored", with(p555, [](BmpFile &b) {
                          b.masks = {0xFFFF7C00, 0x000303E0, 0x0100001F};
                      }), 3, 2, want555));
    const auto [p11, want11] = bitFieldPicture(shapes[1]);
    // The height's sign and the order of the rows change together, so the picture shown stays the
    // same. flipRows gets 2, not the -2 of the header.
    t.push_back(loads("RepackedTopDown", with(p11, [](BmpFile &b) { b.height = -2; b.data = flipRows(b.data, 2); }), 3, 2, want11));
    // A row takes 12 bytes and the bottom one is stored first, so 12 + 4 bytes keep pixels 3 to 5
    // and the first pixel of the top row; the other two are black.
    t.push_back(loads("RepackedShortDataIsBlack", with(p11, [](BmpFile &b) { b.data.resize(12 + 4); }), 3, 2,
                      {want11[0], Rgb{}, Rgb{}, want11[3], want11[4], want11[5]}));
    // Data that ends inside a pixel: the bytes of it that are there count.
    const Bytes &d11 = p11.data;
    // Bytes 16 and 17 are the low half of the top row's second pixel, all that is left of it after
    // the cut to 18 bytes. With the missing half taken as 0, blue (bits 0 to 9) survives whole,
    // green keeps its bits 10 to 15, and red, from bit 21 up, is 0.
    const std::uint32_t cut = d11[16] | d11[17] << 8;
    auto cutUnder = [&](std::uint32_t mask) { return expanded(mask, (cut & mask) >> shiftOf(mask)); };
    t.push_back(loads("RepackedDataEndingInAPixelKeepsItsBytes", with(p11, [](BmpFile &b) { b.data.resize(12 + 6); }), 3, 2,
                      {want11[0], through16({cutUnder(shapes[1].r), cutUnder(shapes[1].g), cutUnder(shapes[1].b)}), Rgb{},
                       want11[3], want11[4], want11[5]}));

    // p11 has three masks, and compression 6 stores four; the added zero keeps the headers
    // complete, so that the bit count is what is wrong.
    t.push_back(refused("AlphaBitfieldsAt24Bits", BmpRefusal::bitCount, with(p11, [](BmpFile &b) { b.compression = 6; b.bitCount = 24; b.masks.push_back(0); })));
    t.push_back(refused("AlphaBitfieldsAt8Bits", BmpRefusal::bitCount, with(p11, [](BmpFile &b) { b.compression = 6; b.bitCount = 8; b.masks.push_back(0); })));
    // Only the Windows headers know compression 6. In the 64-byte OS/2 header the number itself is
    // refused, although the bit count of 32 would suit it.
    t.push_back(refused("AlphaBitfieldsInOs2Header", BmpRefusal::compression, with(p11, [](BmpFile &b) { b.compression = 6; b.headerSize = 64; })));
    const Bytes alpha = makeBmp(bitFieldPicture(shapes[9]).first);
    // 14 bytes of file header, 40 of picture header and 14 of the 16 mask bytes: the file ends two
    // bytes before the alpha mask does.
    t.push_back(refused("AlphaBitfieldsMasksCutShort", BmpRefusal::masksCut, Bytes(alpha.begin(), alpha.begin() + 14 + 40 + 14)));
    // An embedded JPEG states a bit count of 0, which is refused by itself elsewhere (BitCount0).
    // The reason expected here is the compression, so that check has to come first.
    t.push_back(refused("JpegInside", BmpRefusal::compression, with(p11, [](BmpFile &b) { b.compression = 4; b.bitCount = 0; b.masks.clear(); })));
    t.push_back(refused("PngInside", BmpRefusal::compression, with(p11, [](BmpFile &b) { b.compression = 5; b.bitCount = 0; b.masks.clear(); })));
    // The same number means RLE24 in an OS/2 header, as rle24 below uses it. The 24 bits here
    // would suit that reading, so only the header's size tells the two apart.
    t.push_back(refused("CompressionFourIsJpegInWindowsHeaders", BmpRefusal::compression, with(p11, [](BmpFile &b) { b.compression = 4; b.bitCount = 24; b.masks.clear(); })));
}

// Rows of 3-byte pixels for RLE24 streams.
Bytes bgr(std::initializer_list<Rgb> pixels)
{
    Bytes out;
    for (const Rgb &c : pixels)
        out.insert(out.end(), {c.b, c.g, c.r});
    return out;
}

// Joins stream pieces without adding codes or padding. An absolute block with an odd number of
// bytes needs its pad byte as a part of its own.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The 64-byte OS/2 header is needed: under a Windows header, compression 4 is JPEG. As with rle,
// the stream is stored as given, bottom row first.
BmpFile rle24(int w, int h, Bytes stream)
{
    BmpFile s;
    s.headerSize = 64;
    s.width = w;
    s.height = h;
    s.bitCount = 24;
    s.compression = 4;
    s.data = std::move(stream);
    return s;
}

void twoBitCases(std::vector<ReaderVerdict> &t)
{
    // Windows CE's 4-colour pictures; 5 pixels leave a part-filled byte.
    const std::vector<Rgb> four = {{10, 20, 30}, {250, 240, 230}, {200, 30, 40}, {20, 180, 60}};
    // Two rows of 5, top row first. At 2 bits a row fills one byte and a quarter of the next, then
    // is padded to 4 bytes.
    const Indices idx = {0, 1, 2, 3, 1, 3, 2, 1, 0, 2};
    BmpFile p2;
    p2.width = 5;
    p2.height = 2;
    p2.bitCount = 2;
    p2.palette = four;
    p2.data = rowsOf(5, 2, 2, {0, 1, 2, 3, 1, 3, 2, 1, 0, 2});
    t.push_back(loads("Pal2", makeBmp(p2), 5, 2, shown(four, idx)));
    t.push_back(loads("Pal2TopDown", with(p2, [](BmpFile &s) { s.height = -2; s.data = flipRows(s.data, 2); }), 5, 2, shown(four, idx)));
    t.push_back(loads("Pal2Os2v1", with(p2, [](BmpFile &s) { s.headerSize = 12; }), 5, 2, shown(four, idx)));
    // Index 3 is now past the palette and is expected as black, not as the fourth colour that the
    // base picture had.
    t.push_back(loads("Pal2ThreeColoursUsed", with(p2, [&](BmpFile &s) { s.palette.resize(3); }), 5, 2,
                      shown({four[0], four[1], four[2]}, idx)));
    // Five bytes are the whole bottom row (4) and the first byte of the top row, which holds the
    // four pixels 0 1 2 3. The fifth pixel was 1 and falls back to index 0.
    t.push_back(loads("Pal2ShortDataIsIndexZero", with(p2, [](BmpFile &s) { s.data.resize(5); }), 5, 2,
                      shown(four, {0, 1, 2, 3, 0, 3, 2, 1, 0, 2})));
    // Sixteen pixels fill 4 bytes exactly; the seventeenth goes into a fifth, so the row is padded
    // to 8.
    t.push_back(loads("Pal2WideRow", with(p2, [](BmpFile &s) {
                          s.width = 17;
                          s.height = 1;
                          s.data = rowsOf(17, 1, 2, {3, 2, 1, 0, 0, 1, 2, 3, 3, 3, 0, 0, 1, 1, 2, 2, 1});
                      }), 17, 1, shown(four, {3, 2, 1, 0, 0, 1, 2, 3, 3, 3, 0, 0, 1, 1, 2, 2, 1})));
    t.push_back(refused("Pal2Rle", BmpRefusal::bitCount, with(p2, [](BmpFile &s) { s.compression = 1; })));
}

void sixtyFourBitCases(std::vector<ReaderVerdict> &t)
{
    // Linear light, 8192 = 1.0, into sRGB: 0.5 is 187.5, 0.25 is 136.96,
    // 1000/8192 is 97.97, 100/8192 is 28.88, and 25/8192 (below the linear
    // toe) is 12.92 x 25/8192 x 255 = 10.05. Out of range values are clamped.
    auto px = [](int b, int g, int r, int a) {
        // The step through 16 unsigned bits stops a negative value from spreading its sign over
        // the channels above it: -100 becomes 0xFF9C and nothing more.
        auto u = [](int v) { return std::uint64_t(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); };
        return u(b) | u(g) << 16 | u(r) << 32 | u(a) << 48;
    };
    BmpFile p64;
    p64.width = 3;
    p64.height = 2;
    p64.bitCount = 64;
    // Negative values are clamped to 0, and 12000 or 32767 to 255. Alpha is varied, with 0 and
    // -8192 among its values, while the colours stay as they are: unlike the alpha masks above, it
    // turns no pixel into the mask colour here.
    p64.data = rowsOf(3, 2, 64, {px(0, 4096, 8192, 8192), px(2048, 1000, 100, 0), px(25, 0, 6000, -8192),
                                  px(-100, 12000, 32767, 100), px(8192, 8192, 8192, 8192), px(-32768, 8000, 1, 4096)});
    const std::vector<Rgb> want = {through16({255, 188, 0}),  through16({29, 98, 137}),  through16({222, 0, 10}),
                                   through16({255, 255, 0}),  through16({255, 255, 255}), through16({0, 252, 0})};
    t.push_back(loads("Rgba64", makeBmp(p64), 3, 2, want));
    t.push_back(loads("Rgba64TopDownV5", with(p64, [](BmpFile &s) {
                          s.headerSize = 124;
                          s.height = -2;
                          s.data = flipRows(s.data, 2);
                      }), 3, 2, want));
    // A row is 3 x 8 = 24 bytes, so this leaves the bottom row and the first pixel of the top one.
    t.push_back(loads("Rgba64ShortDataIsBlack", with(p64, [](BmpFile &s) { s.data.resize(24 + 8); }), 3, 2,
                      {want[0], Rgb{}, Rgb{}, want[3], want[4], want[5]}));
    // Data that ends after the blue and green of a pixel: they count, red is 0.
    t.push_back(loads("Rgba64DataEndingInAPixelKeepsItsBytes", with(p64, [](BmpFile &s) { s.data.resize(24 + 8 + 4); }), 3, 2,
                      {want[0], through16({0, 98, 137}), Rgb{}, want[3], want[4], want[5]}));
    t.push_back(refused("Rgba64Bitfields", BmpRefusal::bitCount, with(p64, [](BmpFile &s) { s.compression = 3; s.masks = {0xFF0000, 0xFF00, 0xFF}; })));
}

void rle24Cases(std::vector<ReaderVerdict> &t)
{
    // The value the reader uses inside for OS/2's RLE24 is no compression a
    // Windows header can state.
    for (std::uint32_t size : {40u, 124u})
        t.push_back(refused("Compression0x10004InHeaderOf" + std::to_string(size), BmpRefusal::compression,
                            with(rle24(3, 2, {3, 1, 2, 3, 0, 1}), [=](BmpFile &b) { b.headerSize = size; b.compression = 0x10004; })));
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, grey{120, 130, 140}, dark{3, 6, 9};
    auto shownAt16 = [](std::initializer_list<Rgb> pixels) {
        std::vector<Rgb> out;
        for (const Rgb &c : pixels)
            out.push_back(through16(c));
        return out;
    };
    // Bottom row: a run of 4; top row: an absolute block of 3 (9 bytes and
    // a pad byte), then a run of 1.
    const Bytes clean = cat({{4}, bgr({red}), {0, 0}, {0, 3}, bgr({green, blue, grey}), {0}, {1}, bgr({dark}), {0, 1}});
    t.push_back(loads("Rle24", makeBmp(rle24(4, 2, clean)), 4, 2, shownAt16({green, blue, grey, dark, red, red, red, red})));
    t.push_back(loads("Rle24Os2v2ShortHeader", with(rle24(4, 2, clean), [](BmpFile &s) { s.headerSize = 24; }), 4, 2,
                      shownAt16({green, blue, grey, dark, red, red, red, red})));
    // Four pixels are 12 bytes, an even number, so the absolute block has no pad byte. After the
    // end of line, the delta (1, 1) goes from the start of the middle row to column 1 of the top
    // row, leaving the middle row black.
    t.push_back(loads("Rle24EvenAbsoluteBlockAndDelta",
                      makeBmp(rle24(4, 3, cat({{0, 4}, bgr({red, green, blue, grey}), {0, 0}, {0, 2, 1, 1}, {2}, bgr({dark}), {0, 1}}))), 4, 3,
                      shownAt16({{}, dark, dark, {}, {}, {}, {}, {}, red, green, blue, grey})));
    // The run of 200 fills the three columns and the blue run behind it is still in that row, so
    // it is dropped too. Only the end of line moves on to the top row.
    t.push_back(loads("Rle24RunPastWidthIsCut", makeBmp(rle24(3, 2, cat({{200}, bgr({red}), {1}, bgr({blue}), {0, 0}, {1}, bgr({grey}), {0, 1}}))),
                      3, 2, shownAt16({grey, {}, {}, red, red, red})));
    // The third pixel, blue, has no column, but its 3 bytes and the pad byte must still be read
    // past; otherwise they would be taken for the next codes.
    t.push_back(loads("Rle24AbsolutePastWidthIsCut",
                      makeBmp(rle24(2, 2, cat({{0, 3}, bgr({red, green, blue}), {0}, {0, 0}, {2}, bgr({grey}), {0, 1}}))), 2, 2,
                      shownAt16({grey, grey, red, green})));
    t.push_back(loads("Rle24DeltaPastLastRowEndsThePicture", makeBmp(rle24(2, 2, cat({{2}, bgr({red}), {0, 2, 0, 5}, {2}, bgr({blue}), {0, 1}}))),
                      2, 2, shownAt16({{}, {}, red, red})));
    // The last run has its count and two of its three colour bytes. An incomplete colour is not
    // used, so the top row stays black.
    t.push_back(loads("Rle24TruncatedInARun", makeBmp(rle24(3, 2, cat({{3}, bgr({red}), {0, 0}, {2, 0, 0}}))), 3, 2,
                      shownAt16({{}, {}, {}, red, red, red})));
    // Four pixels are announced, two are there whole and two more bytes follow. The whole ones are
    // kept and the broken third is dropped.
    t.push_back(loads("Rle24TruncatedAbsolute", makeBmp(rle24(4, 1, cat({{0, 4}, bgr({red, green}), {7, 7}}))), 4, 1,
                      shownAt16({red, green, {}, {}})));
    t.push_back(loads("Rle24NoEndKeepsItsRows", makeBmp(rle24(2, 2, cat({{2}, bgr({blue})}))), 2, 2, shownAt16({{}, {}, blue, blue})));
    // The stream is left as it is: the negative height alone is enough for the refusal.
    t.push_back(refused("Rle24TopDown", BmpRefusal::topDownRle, with(rle24(4, 2, clean), [](BmpFile &s) { s.height = -2; })));
    t.push_back(refused("Rle24At8Bits", BmpRefusal::bitCount, with(rle24(4, 2, clean), [&](BmpFile &s) { s.bitCount = 8; s.palette = pal; })));
    t.push_back(refused("Rle24InWindowsHeaderIsJpeg", BmpRefusal::compression, with(rle24(4, 2, clean), [](BmpFile &s) { s.headerSize = 40; })));
}

// Indices past the file's own palette: black, whatever the caller's
// palette held (the table loads with one full of another colour).
void shortPaletteCases(std::vector<ReaderVerdict> &t)
{
    // 2, 7 and 255 lie past a palette of two entries: just beyond it, further out, and at the top
    // of the range.
    const Indices idx = {0, 1, 2, 7, 255, 1};
    const std::vector<Rgb> two = {pal[2], pal[3]};
    const BmpFile p8 = paletted8(3, 2, two, idx);
    t.push_back(loads("Pal8IndexPastPaletteIsBlack", makeBmp(p8), 3, 2, shown(two, idx)));
    t.push_back(loads("Pal8NoPaletteIsBlack", with(p8, [](BmpFile &s) { s.palette.clear(); }), 3, 2, shown({}, idx)));
    t.push_back(loads("Pal8Os2v1IndexPastPaletteIsBlack", with(p8, [](BmpFile &s) { s.headerSize = 12; }), 3, 2, shown(two, idx)));
    // The same picture through the run-length path, where indices come out of a decoded stream and
    // need the same treatment.
    t.push_back(loads("Rle8IndexPastPaletteIsBlack", with(p8, [&](BmpFile &s) {
                          s.compression = 1;
                          s.data = rle8(3, 2, idx);
                      }), 3, 2, shown(two, idx)));
    const std::vector<std::uint8_t> four = {0, 1, 2, 15, 9, 1};
    t.push_back(loads("Pal4IndexPastColorsUsedIsBlack", with(p8, [&](BmpFile &s) {
                          s.bitCount = 4;
                          s.data = rowsOf(3, 2, 4, {0, 1, 2, 15, 9, 1});
                      }), 3, 2, shown(two, four)));
    // One bit allows two indices but the file gives one colour, so each set bit is expected as
    // black.
    t.push_back(loads("Pal1OneEntryIsBlackPastIt", with(p8, [&](BmpFile &s) {
                          s.bitCount = 1;
                          s.palette = {pal[5]};
                          s.data = rowsOf(3, 2, 1, {0, 1, 1, 1, 0, 1});
                      }), 3, 2, shown({pal[5]}, {0, 1, 1, 1, 0, 1})));
}

// Six pixels in rows of three, top row first. rgb[3] therefore starts the bottom row and is the
// first pixel stored in a file made from it.
const std::vector<Rgb> rgb = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {17, 99, 201}, {250, 250, 250}, {3, 6, 9}};

// rgb as a 3x2 picture at 24 and 32 bits, and two palette pictures at 4 and 1 bits.
BmpFile picture24()
{
    BmpFile p24;
    p24.width = 3;
    p24.height = 2;
    p24.data = rows24(3, 2, rgb);
    return p24;
}
// Starts from the 24-bit picture for its size, then replaces the data: those rows are padded,
// while three 4-byte pixels need no padding. y counts down because the bottom row is stored first.
// The fourth byte is unused and written as 0.
BmpFile picture32()
{
    BmpFile p32 = picture24();
    p32.bitCount = 32;
    p32.data.clear();
    for (int y = 1; y >= 0; --y)
        for (int x = 0; x < 3; ++x) {
            const Rgb &c = rgb[static_cast<size_t>(y * 3 + x)];
            p32.data.insert(p32.data.end(), {c.b, c.g, c.r, 0});
        }
    return p32;
}
BmpFile picture4()
{
    BmpFile p4;
    p4.width = 3;
    p4.height = 2;
    p4.bitCount = 4;
    p4.palette = pal;
    p4.data = {0x45, 0x60, 0, 0, 0x12, 0x30, 0, 0};  // bottom row 4 5 6, top row 1 2 3
    return p4;
}
BmpFile picture1()
{
    BmpFile p1 = picture4();
    p1.bitCount = 1;
    p1.width = 9;
    p1.palette = {{0, 0, 0}, {255, 255, 255}};
    // Nine pixels need one bit of a second byte. The highest bit is the leftmost pixel: 0xA5 0x80
    // is the bottom row 1 0 1 0 0 1 0 1 1, and 0x0F 0x00 the top row 0 0 0 0 1 1 1 1 0.
    p1.data = {0xA5, 0x80, 0, 0, 0x0F, 0x00, 0, 0};
    return p1;
}

// Header variants of one 8-bit picture: all must show the same pixels.
void headerRows(std::vector<ReaderVerdict> &t)
{
    const Indices idx = testIndices(5, 3, 4);
    const std::vector<Rgb> idxShown = shown(pal, idx);
    const BmpFile p8 = paletted(5, 3, idx);
    t.push_back(loads("Windows40", makeBmp(p8), 5, 3, idxShown));
    for (std::uint32_t size : {52u, 56u, 108u, 124u})
        t.push_back(loads("Windows" + std::to_string(size), with(p8, [&](BmpFile &s) { s.headerSize = size; }), 5, 3, idxShown));
    // The OS/2 2.x header may be cut short: 16, 24 and 64 bytes must all lead to the same palette
    // and pixels.
    for (std::uint32_t size : {16u, 24u, 64u})
        t.push_back(loads("Os2v2_" + std::to_string(size), with(p8, [&](BmpFile &s) { s.headerSize = size; }), 5, 3, idxShown));
    t.push_back(loads("Os2v1", with(p8, [](BmpFile &s) { s.headerSize = 12; }), 5, 3, idxShown));
    t.push_back(loads("TopDown8", with(p8, [](BmpFile &s) { s.height = -3; s.data = flipRows(s.data, 3); }), 5, 3, idxShown));
    // A count of 0 stands for all 256 colours at 8 bits, so the palette is filled up to that
    // length; with eight entries the pixel data would begin inside the stated palette.
    t.push_back(loads("ColorsUsedZeroMeansFull", with(p8, [](BmpFile &s) {
                          s.colorsUsed = 0;
                          s.palette.resize(256);
                      }), 5, 3, idxShown));
    t.push_back(loads("GapAfterPalette", with(p8, [](BmpFile &s) {
                          // File header 14, picture header 40, eight palette entries of 4 bytes
                          // and a gap of 6. The gap holds 0xEE, an index past the palette, so a
                          // reader that takes the pixels from right behind the palette gives a
                          // wrong picture.
                          s.offBits = 14 + 40 + 8 * 4 + 6;
                          s.data.insert(s.data.begin(), 6, 0xEE);
                      }), 5, 3, idxShown));
    // One stored row is 5 pixels and 3 pad bytes. Eight bytes are thus exactly the bottom row,
    // idx[10] to idx[14], and the two rows above it fall back to index 0.
    t.push_back(loads("ShortDataIsPaddedWithIndexZero", with(p8, [](BmpFile &s) { s.data.resize(8); }), 5, 3,
                      shown(pal, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, idx[10], idx[11], idx[12], idx[13], idx[14]})));
    shortPaletteCases(t);
}

// 24 and 32 bits.
void depthRows(std::vector<ReaderVerdict> &t)
{
    const std::vector<Rgb> rgbShown = through16Each(rgb);
    const BmpFile p24 = picture24(), p32 = picture32();
    t.push_back(loads("Rgb24", makeBmp(p24), 3, 2, rgbShown));
    t.push_back(loads("Rgb24V5", with(p24, [](BmpFile &s) { s.headerSize = 124; }), 3, 2, rgbShown));
    t.push_back(loads("TopDown24", with(p24, [](BmpFile &s) { s.height = -2; s.data = flipRows(s.data, 2); }), 3, 2, rgbShown));
    // A palette in a 24-bit file is only a hint for the display. It must not colour the pixels,
    // and it moves their start.
    t.push_back(loads("Rgb24WithPalette", with(p24, [](BmpFile &s) { s.palette = pal; }), 3, 2, rgbShown));

    t.push_back(loads("Rgb32", makeBmp(p32), 3, 2, rgbShown));
    t.push_back(loads("Bitfields32V4", with(p32, [](BmpFile &s) {
                          s.headerSize = 108;
                          s.compression = 3;
                          s.masks = {0xFF0000, 0xFF00, 0xFF};
                      }), 3, 2, rgbShown));
}

// 16 bits: 5-5-5 plain, 5-6-5 and 5-5-5 as bit fields.
void sixteenBitRows(std::vector<ReaderVerdict> &t)
{
    // Channel levels of 0 to 31 for four pixels, top row first. Green is doubled for the 5-6-5
    // layout, so its 31 becomes 62 and shows as 251, not 255; the two layouts need expected lists
    // of their own.
    const std::vector<unsigned> r5 = {31, 0, 10, 3}, g5 = {0, 31, 20, 7}, b5 = {5, 9, 31, 0};
    BmpFile p16;
    p16.width = 2;
    p16.height = 2;
    p16.bitCount = 16;
    Bytes d555, d565;
    std::vector<Rgb> shown555, shown565;
    for (int y = 1; y >= 0; --y)
        for (int x = 0; x < 2; ++x) {
            const size_t i = static_cast<size_t>(y * 2 + x);
            const unsigned v555 = r5[i] << 10 | g5[i] << 5 | b5[i];
            const unsigned v565 = r5[i] << 11 | (g5[i] * 2) << 5 | b5[i];
            // Low byte first. Two pixels of two bytes make 4, so the rows need no padding.
            d555.insert(d555.end(), {static_cast<std::uint8_t>(v555), static_cast<std::uint8_t>(v555 >> 8)});
            d565.insert(d565.end(), {static_cast<std::uint8_t>(v565), static_cast<std::uint8_t>(v565 >> 8)});
        }
    for (size_t i = 0; i < 4; ++i) {
        shown555.push_back(through16({e5(r5[i]), e5(g5[i]), e5(b5[i])}));
        shown565.push_back(through16({e5(r5[i]), e6(g5[i] * 2), e5(b5[i])}));
    }
    t.push_back(loads("Rgb16", with(p16, [&](BmpFile &s) { s.data = d555; }), 2, 2, shown555));
    t.push_back(loads("Bitfields555", with(p16, [&](BmpFile &s) {
                          s.compression = 3;
                          s.masks = {0x7C00, 0x3E0, 0x1F};
                          s.data = d555;
                      }), 2, 2, shown555));
    t.push_back(loads("Bitfields565", with(p16, [&](BmpFile &s) {
                          s.compression = 3;
                          s.masks = {0xF800, 0x7E0, 0x1F};
                          s.data = d565;
                      }), 2, 2, shown565));
    // Combines what the rows above try one by one: masks inside a long header, a palette to step
    // over, and rows stored top first.
    t.push_back(loads("Bitfields565TopDownV5WithPalette", with(p16, [&](BmpFile &s) {
                          s.headerSize = 124;
                          s.compression = 3;
                          s.masks = {0xF800, 0x7E0, 0x1F};
                          s.palette = pal;
                          s.height = -2;
                          s.data = flipRows(d565, 2);
                      }), 2, 2, shown565));
}

// 4 and 1-bit palette pictures.
void fewBitRows(std::vector<ReaderVerdict> &t)
{
    const BmpFile p4 = picture4(), p1 = picture1();
    t.push_back(loads("Pal4", makeBmp(p4), 3, 2, shown(pal, {1, 2, 3, 4, 5, 6})));
    t.push_back(loads("Pal1", makeBmp(p1), 9, 2,
                      shown(p1.palette, {0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1})));
}

// RLE, clean and damaged, and at the picture's edges. Streams run bottom row first.
void rleRows(std::vector<ReaderVerdict> &t)
{
    const Indices idx = testIndices(5, 3, 4);
    const std::vector<Rgb> idxShown = shown(pal, idx);
    t.push_back(loads("Rle8", makeBmp(rle(5, 3, rle8(5, 3, idx))), 5, 3, idxShown));
    // The absolute block 1 2 3 has a pad byte. The delta (0, 1) goes up a row and keeps column 3,
    // so the single 4 lands at the end of the middle row. Skipped pixels show index 0, which is
    // pal[0] here.
    t.push_back(loads("Rle8AbsoluteAndDelta", makeBmp(rle(4, 3, {0, 3, 1, 2, 3, 0, 0, 2, 0, 1, 1, 4, 0, 0, 4, 5, 0, 1})), 4, 3,
                      shown(pal, {5, 5, 5, 5, 0, 0, 0, 4, 1, 2, 3, 0})));
    // Encoders may pad an odd row to an even count. Both rows hold four pixels for a width of 3,
    // and the fourth must not spill into the next row.
    t.push_back(loads("Rle8PadPixelsPastOddWidth", makeBmp(rle(3, 2, {4, 2, 0, 0, 2, 3, 2, 4, 0, 1})), 3, 2,
                      shown(pal, {3, 3, 4, 2, 2, 2})));
    t.push_back(loads("Rle8RunPastWidthIsCut", makeBmp(rle(3, 2, {200, 5, 1, 6, 0, 0, 1, 7, 0, 1})), 3, 2,
                      shown(pal, {7, 0, 0, 5, 5, 5})));
    t.push_back(loads("Rle8RunEndingAtWidthPlusOne", makeBmp(rle(3, 2, {4, 5, 2, 6, 0, 0, 1, 7, 0, 1})), 3, 2,
                      shown(pal, {7, 0, 0, 5, 5, 5})));
    t.push_back(loads("Rle8AbsolutePastWidthIsCut", makeBmp(rle(3, 2, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 1, 6, 0, 1})), 3, 2,
                      shown(pal, {6, 0, 0, 1, 2, 3})));
    // The delta leads to column 10 of 3. The run behind it is dropped, but the end of line still
    // counts, so the 3 starts the top row.
    t.push_back(loads("Rle8DeltaPastWidthDropsTheRest", makeBmp(rle(3, 2, {1, 1, 0, 2, 9, 0, 2, 2, 0, 0, 1, 3, 0, 1})), 3, 2,
                      shown(pal, {3, 0, 0, 1, 0, 0})));
    t.push_back(loads("Rle8DeltaPastLastRowEndsThePicture", makeBmp(rle(3, 2, {3, 1, 0, 2, 0, 5, 3, 2, 0, 1})), 3, 2,
                      shown(pal, {0, 0, 0, 1, 1, 1})));
    t.push_back(loads("Rle8RowsAfterTheLastAreIgnored", makeBmp(rle(2, 1, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1})), 2, 1,
                      shown(pal, {1, 1})));
    // The stream stops inside a code, after a single 0. What was decoded stays: the full bottom
    // row and two pixels of the middle one.
    t.push_back(loads("Rle8TruncatedKeepsItsRows", makeBmp(rle(3, 3, {3, 1, 0, 0, 2, 2, 0})), 3, 3,
                      shown(pal, {0, 0, 0, 2, 2, 0, 1, 1, 1})));
    t.push_back(loads("Rle8TruncatedAbsolute", makeBmp(rle(4, 1, {0, 4, 1, 2})), 4, 1, shown(pal, {1, 2, 0, 0})));
    // A run repeats its two nibbles in turn, so 5 pixels of 0x12 are 1 2 1 2 1. The absolute block
    // of 3 takes two bytes, already an even number, so the end code follows directly.
    t.push_back(loads("Rle4", makeBmp(rle(5, 2, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}, 2)), 5, 2,
                      shown(pal, {3, 4, 5, 0, 0, 1, 2, 1, 2, 1})));
    // The absolute block has 6 pixels in 3 bytes and so a pad byte. The bytes of the cut pixels
    // are read past all the same, or the pad would not be found.
    t.push_back(loads("Rle4RunAndAbsolutePastWidthAreCut", makeBmp(rle(3, 2, {9, 0x12, 0, 0, 0, 6, 0x34, 0x56, 0x70, 0, 0, 1}, 2)),
                      3, 2, shown(pal, {3, 4, 5, 1, 2, 1})));
    t.push_back(refused("Rle8TopDown", BmpRefusal::topDownRle, with(rle(5, 3, rle8(5, 3, idx)), [](BmpFile &s) { s.height = -3; })));

    // RLE at the picture's edges. A delta to row h is outside the picture
    // (the library would write through the row before the first), while a
    // delta to column w is only the row's end. Pixels after the last end of
    // line, with no end of bitmap, are outside too, also where the stream
    // must be rewritten (the overlong first run forces that).
    t.push_back(loads("Rle8DeltaToLastRowEdgeEndsThePicture", makeBmp(rle(4, 2, {0, 2, 0, 2, 4, 5, 0, 1})), 4, 2,
                      shown(pal, {0, 0, 0, 0, 0, 0, 0, 0})));
    t.push_back(loads("Rle8DeltaFromARunToLastRowEdge", makeBmp(rle(4, 2, {2, 1, 0, 2, 0, 2, 2, 5, 0, 1})), 4, 2,
                      shown(pal, {0, 0, 0, 0, 1, 1, 0, 0})));
    t.push_back(loads("Rle4DeltaToLastRowEdgeEndsThePicture", makeBmp(rle(4, 2, {2, 0x11, 0, 2, 0, 2, 2, 0x55, 0, 1}, 2)), 4, 2,
                      shown(pal, {0, 0, 0, 0, 1, 1, 0, 0})));
    // Two pixels and a delta of 2 give column 4, the width itself. The end of line then moves up
    // one row, not two, and the run of 3 fills the top row.
    t.push_back(loads("Rle8DeltaToRowEndThenNextRow", makeBmp(rle(4, 2, {2, 1, 0, 2, 2, 0, 0, 0, 4, 3, 0, 1})), 4, 2,
                      shown(pal, {3, 3, 3, 3, 1, 1, 0, 0})));
    t.push_back(loads("Rle8DeltaToRowEndOfLastRow", makeBmp(rle(4, 2, {0, 0, 1, 2, 0, 2, 3, 0, 0, 1})), 4, 2,
                      shown(pal, {2, 0, 0, 0, 0, 0, 0, 0})));
    // Column 5 is outside a width of 4: the single 6 has nowhere to go, and the next row still
    // starts only at the end of line.
    t.push_back(loads("Rle8DeltaOnePastRowEndDropsTheRest", makeBmp(rle(4, 2, {2, 1, 0, 2, 3, 0, 1, 6, 0, 0, 4, 3, 0, 1})), 4, 2,
                      shown(pal, {3, 3, 3, 3, 1, 1, 0, 0})));
    // Two past it, the library would end the row itself and take the
    // stream's end of line for the next row's.
    t.push_back(loads("Rle8DeltaTwoPastRowEndThenEndOfLine", makeBmp(rle(4, 3, {2, 1, 0, 2, 4, 0, 0, 0, 4, 3, 0, 0, 4, 2, 0, 1})), 4, 3,
                      shown(pal, {2, 2, 2, 2, 3, 3, 3, 3, 1, 1, 0, 0})));
    t.push_back(loads("Rle8RewrittenWithPixelsAfterTheLastRow", makeBmp(rle(4, 2, {8, 1, 0, 0, 4, 2, 0, 0, 200, 3, 0, 1})), 4, 2,
                      shown(pal, {2, 2, 2, 2, 1, 1, 1, 1})));
    t.push_back(loads("Rle4RewrittenWithPixelsAfterTheLastRow", makeBmp(rle(4, 2, {8, 0x11, 0, 0, 4, 0x22, 0, 0, 200, 0x33, 0, 1}, 2)), 4, 2,
                      shown(pal, {2, 2, 2, 2, 1, 1, 1, 1})));
    // Eight pixels wide, so that a row written past the end would pass the
    // few spare bytes the copy has room for.
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    t.push_back(loads("Rle24WithPixelsAfterTheLastRow", makeBmp(rle24(8, 1, cat({{8}, bgr({red}), {0, 0}, {200}, bgr({blue}), {0, 1}}))), 8, 1,
                      std::vector<Rgb>(8, through16(red))));
}

// Headers that cannot describe a picture, and what one picture may cost.
void refusedRows(std::vector<ReaderVerdict> &t)
{
    const BmpFile p24 = picture24(), p32 = picture32(), p1 = picture1();
    const Indices idx = testIndices(5, 3, 4);
    const BmpFile p8 = paletted(5, 3, idx);
    t.push_back(refused("NotBM", BmpRefusal::notBmp, with(p8, [](BmpFile &) {})));
    // makeBmp writes the signature, so it is spoiled in the finished bytes. This must directly
    // follow its own push_back, since it changes whichever row is last.
    t.back().file[0] = 'X';
    t.push_back(refused("TooShort", BmpRefusal::notBmp, Bytes{'B', 'M', 0, 0}));
    // Sizes next to and between those that the header cases load: 11 and 13 lie around 12, and 65
    // is just past 64.
    for (std::uint32_t size : {0u, 11u, 13u, 65u, 100u, 128u})
        t.push_back(refused("HeaderSize" + std::to_string(size), BmpRefusal::headerSize, with(p8, [&](BmpFile &s) { s.headerSize = size; })));
    const Bytes whole = makeBmp(p8);
    // The headers need 14 + 40 = 54 bytes and the file has 40, so it ends inside the picture
    // header.
    t.push_back(refused("HeaderLongerThanFile", BmpRefusal::headerCut, Bytes(whole.begin(), whole.begin() + 40)));
    t.push_back(refused("WidthZero", BmpRefusal::pictureSize, with(p8, [](BmpFile &s) { s.width = 0; })));
    t.push_back(refused("WidthNegative", BmpRefusal::pictureSize, with(p8, [](BmpFile &s) { s.width = -5; })));
    t.push_back(refused("HeightZero", BmpRefusal::pictureSize, with(p8, [](BmpFile &s) { s.height = 0; })));
    // A negative height is turned around to get the row count, and this one has no positive
    // counterpart in 32 bits.
    t.push_back(refused("HeightMostNegative", BmpRefusal::pictureSize, with(p8, [](BmpFile &s) { s.height = INT32_MIN; })));
    // 65537 x 65536 is 2^32 + 65536. Multiplied in 32 bits it wraps to 65536, which would pass a
    // check on the number of pixels.
    t.push_back(refused("SizeWrapsAt8Bits", BmpRefusal::pictureSize, with(p8, [](BmpFile &s) { s.width = 65537; s.height = 65536; })));
    t.push_back(refused("OverPixelLimit", BmpRefusal::pictureSize, with(p8, [](BmpFile &s) { s.width = 1; s.height = 1 << 28; })));
    // A two-byte stream claims 900 million pixels. Run-length data may be far shorter than its
    // picture, so the file's size cannot show the claim to be false.
    t.push_back(refused("Rle8HugeClaim", BmpRefusal::pictureSize, with(rle(5, 3, {0, 1}), [](BmpFile &s) { s.width = 30000; s.height = 30000; })));
    // The 12-byte header has 16-bit sides. Their largest product, 4294836225, no longer fits a
    // signed 32-bit number.
    t.push_back(refused("Os2v1SizeWraps", BmpRefusal::pictureSize, with(p24, [](BmpFile &s) { s.headerSize = 12; s.width = 65535; s.height = 65535; })));
    for (std::uint16_t bits : {0, 3, 7, 12, 48, 128})
        t.push_back(refused("BitCount" + std::to_string(bits), BmpRefusal::bitCount, with(p8, [&](BmpFile &s) { s.bitCount = bits; })));
    // 6, alpha bit fields, is read, but not at 8 bits.
    for (const auto &[c, reason] : {std::pair{4u, BmpRefusal::compression}, {5u, BmpRefusal::compression},
                                    {6u, BmpRefusal::bitCount}, {99u, BmpRefusal::compression}})
        t.push_back(refused("Compression" + std::to_string(c), reason, with(p8, [&](BmpFile &s) { s.compression = c; })));
    t.push_back(refused("Rle8AtFourBits", BmpRefusal::bitCount, with(rle(5, 3, {0, 1}), [](BmpFile &s) { s.bitCount = 4; })));
    t.push_back(refused("Rle4AtEightBits", BmpRefusal::bitCount, with(rle(5, 3, {0, 1}, 2), [](BmpFile &s) { s.bitCount = 8; })));
    t.push_back(refused("BitfieldsAt24Bits", BmpRefusal::bitCount, with(p24, [](BmpFile &s) { s.compression = 3; s.masks = {0xFF0000, 0xFF00, 0xFF}; })));
    // Compression 3 is bit fields in a Windows header but Huffman coding in OS/2's, which is why
    // the reason is the compression here and not missing masks.
    t.push_back(refused("Os2v2Huffman", BmpRefusal::compression, with(p8, [](BmpFile &s) { s.headerSize = 64; s.compression = 3; s.bitCount = 1; })));
    t.push_back(refused("OffsetPastEnd", BmpRefusal::offsetPastEnd, with(p8, [](BmpFile &s) { s.offBits = 0x7FFFFFF0; })));
    // 30 points into the picture header, which ends at 54.
    t.push_back(refused("OffsetInsideHeaders", BmpRefusal::offsetInHeaders, with(p8, [](BmpFile &s) { s.offBits = 30; })));

    // What one picture may cost: rows, pixels, and headers without pixel data.
    t.push_back(loads("RowsAtLimit", with(p8, [](BmpFile &s) { s.width = 1; s.height = 65536; s.data.resize(4); }), 1, 65536, {}));
    t.push_back(refused("RowsOverLimit", BmpRefusal::pictureSize, with(p8, [](BmpFile &s) { s.width = 1; s.height = 65537; s.data.resize(4); })));
    // The limit is on the number of rows, so the sign must be gone before the comparison.
    t.push_back(refused("TopDownRowsOverLimit", BmpRefusal::pictureSize, with(p8, [](BmpFile &s) { s.width = 1; s.height = -65537; s.data.resize(4); })));
    // 65536 rows are allowed, so it is the pixels that go over: 1025 x 65536 is 67174400, against
    // 8192 x 8192 = 67108864. One bit a pixel keeps the bytes of such a picture few; the limit
    // counts pixels.
    t.push_back(refused("PixelsJustOverLimit", BmpRefusal::pictureSize, with(p1, [](BmpFile &s) { s.width = 1025; s.height = 65536; s.data.resize(4); })));
    // Short data is filled up, but no data at all is refused; OnePixelDataByteIsEnough holds the
    // other side of that line.
    t.push_back(refused("NoPixelData8", BmpRefusal::noPixelData, with(p8, [](BmpFile &s) { s.data.clear(); })));
    t.push_back(refused("NoPixelData24", BmpRefusal::noPixelData, with(p24, [](BmpFile &s) { s.data.clear(); })));
    t.push_back(refused("NoPixelDataBitfields32", BmpRefusal::noPixelData, with(p32, [](BmpFile &s) {
                            s.headerSize = 108;
                            s.compression = 3;
                            s.masks = {0xFF0000, 0xFF00, 0xFF};
                            s.data.clear();
                        })));
    std::vector<Rgb> onlyFirstByte(6);
    onlyFirstByte[3] = through16({0, 0, rgb[3].b});  // the bottom row comes first: its first blue
    t.push_back(loads("OnePixelDataByteIsEnough", with(p24, [](BmpFile &s) { s.data.resize(1); }), 3, 2, onlyFirstByte));
}

// The groups only append rows and do not depend on each other, so their order is just the order in
// the table.
std::vector<ReaderVerdict> cases()
{
    std::vector<ReaderVerdict> t;
    headerRows(t);
    depthRows(t);
    sixteenBitRows(t);
    bitFieldCases(t);
    twoBitCases(t);
    sixtyFourBitCases(t);
    rle24Cases(t);
    fewBitRows(t);
    rleRows(t);
    refusedRows(t);
    return t;
}

READER_TABLE(BmpReader, GivesTheVerdictOfTheTable, cases());

TEST(BmpReaderRouting, ExtensionIsMatchedWithoutRegardToCase)
{
    // The file itself is valid, so a failure here comes from how the extension is matched. The
    // pixels are left to the table.
    const Bytes file = makeBmp(paletted(5, 3, testIndices(5, 3)));
    EXPECT_TRUE(loadThroughTool(file, "BMP").has_value());
    EXPECT_TRUE(loadThroughTool(file, "Bmp").has_value());
}

// A file larger than any picture within the limits needs is refused before
// it is read, whatever its format (the tail here is a hole, so the test
// costs no disk): the one home of that limit's in-process case.
TEST(BmpReaderLimits, FileOverTheSizeLimitIsRefused)
{
    TempDir dir;
    const std::string path = dir / "big.bmp";
    writeFile(path, bmp24(3, 2, std::vector<Rgb>(6, {1, 2, 3})));
    // Loads the file before it grows, so that the refusal afterwards can only come from its size.
    ASSERT_TRUE(loadFileThroughTool(path).has_value());
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(maxFileBytes) + 1), 0);
    EXPECT_FALSE(loadFileThroughTool(path).has_value());
}

// The near side of that limit, through the binary: a file of exactly the
// limit converts. The limit is written out here as the documented 321 MiB
// (five bytes for each of 8192 x 8192 pixels, and 1 MiB for headers), so
// that a change to it shows.
TEST(BmpReaderLimits, FileOfExactlyTheSizeLimitConvertsAndOneByteMoreIsRefused)
{
    // 5 x 8192 x 8192 is 335544320, and with 1048576 more the limit is 336592896 bytes.
    const off_t limit = off_t(5) * 8192 * 8192 + (off_t(1) << 20);
    for (const off_t size : {limit, limit + 1}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string path = dir / "src/big.bmp";
        writeFile(path, bmp24(1, 1, {{10, 20, 30}}));
        // Grows the file with zeros behind its single pixel. In the accepted case, that long tail
        // must not disturb the picture.
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        const RunResult r = runTool(dir.path(), {"src/", "big"}, "");
        if (size == limit) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(outputIs(dir / "temp/big.bmp", 1, 1, {through16({10, 20, 30})}));
        } else {
            // An oversized file is reported in the same words as one that is not there, and no
            // output is left in temp.
            EXPECT_EQ(r.out, nl(notFound("src/big.bmp")));
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
        }
    }
}

} // namespace
