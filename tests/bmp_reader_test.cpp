// The BMP reader as a table: each row a file made by the fixture writer and
// the verdict, refused or loaded with these dimensions and pixels.
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include "bmp_fixture.h"
#include "in_process.h"
#include "reader_limits.h"
#include "tool_run.h"

namespace {

using Indices = std::vector<std::uint8_t>;

using ReaderCase = ReaderVerdict;

const std::vector<Rgb> pal = testPalette();

ReaderCase refused(std::string name, Bytes file) { return refusedAs(std::move(name), "bmp", std::move(file)); }
ReaderCase loads(std::string name, Bytes file, int w, int h, std::vector<Rgb> pixels)
{
    return loadedAs(std::move(name), "bmp", std::move(file), w, h, std::move(pixels));
}

BmpSpec paletted(int w, int h, const Indices &idx) { return paletted8(w, h, pal, idx); }

BmpSpec rle(int w, int h, Bytes stream, std::uint32_t compression = 1)
{
    BmpSpec s;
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
    const size_t stride = data.size() / static_cast<size_t>(height);
    Bytes out;
    for (int y = height - 1; y >= 0; --y)
        out.insert(out.end(), data.begin() + static_cast<long>(stride * static_cast<size_t>(y)),
                   data.begin() + static_cast<long>(stride * static_cast<size_t>(y + 1)));
    return out;
}

std::uint8_t e5(unsigned v) { return static_cast<std::uint8_t>(v << 3 | v >> 2); }
std::uint8_t e6(unsigned v) { return static_cast<std::uint8_t>(v << 2 | v >> 4); }

Bytes with(BmpSpec s, const std::function<void(BmpSpec &)> &change)
{
    change(s);
    return makeBmp(s);
}

std::vector<ReaderCase> cases()
{
    std::vector<ReaderCase> t;
    const Indices idx = testIndices(5, 3, 4);
    const std::vector<Rgb> idxShown = shown(pal, idx);
    const BmpSpec p8 = paletted(5, 3, idx);

    // Header variants of one 8-bit picture: all must show the same pixels.
    t.push_back(loads("Windows40", makeBmp(p8), 5, 3, idxShown));
    for (std::uint32_t size : {52u, 56u, 108u, 124u})
        t.push_back(loads("Windows" + std::to_string(size), with(p8, [&](BmpSpec &s) { s.headerSize = size; }), 5, 3, idxShown));
    for (std::uint32_t size : {16u, 24u, 64u})
        t.push_back(loads("Os2v2_" + std::to_string(size), with(p8, [&](BmpSpec &s) { s.headerSize = size; }), 5, 3, idxShown));
    t.push_back(loads("Os2v1", with(p8, [](BmpSpec &s) { s.headerSize = 12; }), 5, 3, idxShown));
    t.push_back(loads("TopDown8", with(p8, [](BmpSpec &s) { s.height = -3; s.data = flipRows(s.data, 3); }), 5, 3, idxShown));
    t.push_back(loads("ColorsUsedZeroMeansFull", with(p8, [](BmpSpec &s) {
                          s.colorsUsed = 0;
                          s.palette.resize(256);
                      }), 5, 3, idxShown));
    t.push_back(loads("GapAfterPalette", with(p8, [](BmpSpec &s) {
                          s.offBits = 14 + 40 + 8 * 4 + 6;
                          s.data.insert(s.data.begin(), 6, 0xEE);
                      }), 5, 3, idxShown));
    t.push_back(loads("ShortDataIsPaddedWithIndexZero", with(p8, [](BmpSpec &s) { s.data.resize(8); }), 5, 3,
                      shown(pal, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, idx[10], idx[11], idx[12], idx[13], idx[14]})));

    // Other depths.
    const std::vector<Rgb> rgb = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {17, 99, 201}, {250, 250, 250}, {3, 6, 9}};
    std::vector<Rgb> rgbShown;
    for (const Rgb &c : rgb)
        rgbShown.push_back(through16(c));
    BmpSpec p24;
    p24.width = 3;
    p24.height = 2;
    p24.data = rows24(3, 2, rgb);
    t.push_back(loads("Rgb24", makeBmp(p24), 3, 2, rgbShown));
    t.push_back(loads("Rgb24V5", with(p24, [](BmpSpec &s) { s.headerSize = 124; }), 3, 2, rgbShown));
    t.push_back(loads("TopDown24", with(p24, [](BmpSpec &s) { s.height = -2; s.data = flipRows(s.data, 2); }), 3, 2, rgbShown));
    t.push_back(loads("Rgb24WithPalette", with(p24, [](BmpSpec &s) { s.palette = pal; }), 3, 2, rgbShown));

    BmpSpec p32 = p24;
    p32.bitCount = 32;
    p32.data.clear();
    for (int y = 1; y >= 0; --y)
        for (int x = 0; x < 3; ++x) {
            const Rgb &c = rgb[static_cast<size_t>(y * 3 + x)];
            p32.data.insert(p32.data.end(), {c.b, c.g, c.r, 0});
        }
    t.push_back(loads("Rgb32", makeBmp(p32), 3, 2, rgbShown));
    t.push_back(loads("Bitfields32V4", with(p32, [](BmpSpec &s) {
                          s.headerSize = 108;
                          s.compression = 3;
                          s.masks = {0xFF0000, 0xFF00, 0xFF};
                      }), 3, 2, rgbShown));

    // 16 bits: 5-5-5 plain, 5-6-5 and 5-5-5 as bit fields.
    const std::vector<unsigned> r5 = {31, 0, 10, 3}, g5 = {0, 31, 20, 7}, b5 = {5, 9, 31, 0};
    BmpSpec p16;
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
            d555.insert(d555.end(), {static_cast<std::uint8_t>(v555), static_cast<std::uint8_t>(v555 >> 8)});
            d565.insert(d565.end(), {static_cast<std::uint8_t>(v565), static_cast<std::uint8_t>(v565 >> 8)});
        }
    for (size_t i = 0; i < 4; ++i) {
        shown555.push_back(through16({e5(r5[i]), e5(g5[i]), e5(b5[i])}));
        shown565.push_back(through16({e5(r5[i]), e6(g5[i] * 2), e5(b5[i])}));
    }
    t.push_back(loads("Rgb16", with(p16, [&](BmpSpec &s) { s.data = d555; }), 2, 2, shown555));
    t.push_back(loads("Bitfields555", with(p16, [&](BmpSpec &s) {
                          s.compression = 3;
                          s.masks = {0x7C00, 0x3E0, 0x1F};
                          s.data = d555;
                      }), 2, 2, shown555));
    t.push_back(loads("Bitfields565", with(p16, [&](BmpSpec &s) {
                          s.compression = 3;
                          s.masks = {0xF800, 0x7E0, 0x1F};
                          s.data = d565;
                      }), 2, 2, shown565));
    t.push_back(loads("Bitfields565TopDownV5WithPalette", with(p16, [&](BmpSpec &s) {
                          s.headerSize = 124;
                          s.compression = 3;
                          s.masks = {0xF800, 0x7E0, 0x1F};
                          s.palette = pal;
                          s.height = -2;
                          s.data = flipRows(d565, 2);
                      }), 2, 2, shown565));
    t.push_back(refused("BitfieldsMasksTheLibraryCannotMap", with(p16, [&](BmpSpec &s) {
                            s.compression = 3;
                            s.masks = {0xF000, 0xF00, 0xF0};
                            s.data = d555;
                        })));

    BmpSpec p4;
    p4.width = 3;
    p4.height = 2;
    p4.bitCount = 4;
    p4.palette = pal;
    p4.data = {0x45, 0x60, 0, 0, 0x12, 0x30, 0, 0};  // bottom row 4 5 6, top row 1 2 3
    t.push_back(loads("Pal4", makeBmp(p4), 3, 2, shown(pal, {1, 2, 3, 4, 5, 6})));
    BmpSpec p1 = p4;
    p1.bitCount = 1;
    p1.width = 9;
    p1.palette = {{0, 0, 0}, {255, 255, 255}};
    p1.data = {0xA5, 0x80, 0, 0, 0x0F, 0x00, 0, 0};
    t.push_back(loads("Pal1", makeBmp(p1), 9, 2,
                      shown(p1.palette, {0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1})));

    // RLE, clean and damaged. Streams run bottom row first.
    t.push_back(loads("Rle8", makeBmp(rle(5, 3, rle8(5, 3, idx))), 5, 3, idxShown));
    t.push_back(loads("Rle8AbsoluteAndDelta", makeBmp(rle(4, 3, {0, 3, 1, 2, 3, 0, 0, 2, 0, 1, 1, 4, 0, 0, 4, 5, 0, 1})), 4, 3,
                      shown(pal, {5, 5, 5, 5, 0, 0, 0, 4, 1, 2, 3, 0})));
    t.push_back(loads("Rle8PadPixelsPastOddWidth", makeBmp(rle(3, 2, {4, 2, 0, 0, 2, 3, 2, 4, 0, 1})), 3, 2,
                      shown(pal, {3, 3, 4, 2, 2, 2})));
    t.push_back(loads("Rle8RunPastWidthIsCut", makeBmp(rle(3, 2, {200, 5, 1, 6, 0, 0, 1, 7, 0, 1})), 3, 2,
                      shown(pal, {7, 0, 0, 5, 5, 5})));
    t.push_back(loads("Rle8RunEndingAtWidthPlusOne", makeBmp(rle(3, 2, {4, 5, 2, 6, 0, 0, 1, 7, 0, 1})), 3, 2,
                      shown(pal, {7, 0, 0, 5, 5, 5})));
    t.push_back(loads("Rle8AbsolutePastWidthIsCut", makeBmp(rle(3, 2, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 1, 6, 0, 1})), 3, 2,
                      shown(pal, {6, 0, 0, 1, 2, 3})));
    t.push_back(loads("Rle8DeltaPastWidthDropsTheRest", makeBmp(rle(3, 2, {1, 1, 0, 2, 9, 0, 2, 2, 0, 0, 1, 3, 0, 1})), 3, 2,
                      shown(pal, {3, 0, 0, 1, 0, 0})));
    t.push_back(loads("Rle8DeltaPastLastRowEndsThePicture", makeBmp(rle(3, 2, {3, 1, 0, 2, 0, 5, 3, 2, 0, 1})), 3, 2,
                      shown(pal, {0, 0, 0, 1, 1, 1})));
    t.push_back(loads("Rle8RowsAfterTheLastAreIgnored", makeBmp(rle(2, 1, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1})), 2, 1,
                      shown(pal, {1, 1})));
    t.push_back(loads("Rle8TruncatedKeepsItsRows", makeBmp(rle(3, 3, {3, 1, 0, 0, 2, 2, 0})), 3, 3,
                      shown(pal, {0, 0, 0, 2, 2, 0, 1, 1, 1})));
    t.push_back(loads("Rle8TruncatedAbsolute", makeBmp(rle(4, 1, {0, 4, 1, 2})), 4, 1, shown(pal, {1, 2, 0, 0})));
    t.push_back(loads("Rle4", makeBmp(rle(5, 2, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}, 2)), 5, 2,
                      shown(pal, {3, 4, 5, 0, 0, 1, 2, 1, 2, 1})));
    t.push_back(loads("Rle4RunAndAbsolutePastWidthAreCut", makeBmp(rle(3, 2, {9, 0x12, 0, 0, 0, 6, 0x34, 0x56, 0x70, 0, 0, 1}, 2)),
                      3, 2, shown(pal, {3, 4, 5, 1, 2, 1})));
    t.push_back(refused("Rle8TopDown", with(rle(5, 3, rle8(5, 3, idx)), [](BmpSpec &s) { s.height = -3; })));

    // Headers that cannot describe a picture.
    t.push_back(refused("NotBM", with(p8, [](BmpSpec &) {})));
    t.back().file[0] = 'X';
    t.push_back(refused("TooShort", Bytes{'B', 'M', 0, 0}));
    for (std::uint32_t size : {0u, 11u, 13u, 65u, 100u, 128u})
        t.push_back(refused("HeaderSize" + std::to_string(size), with(p8, [&](BmpSpec &s) { s.headerSize = size; })));
    const Bytes whole = makeBmp(p8);
    t.push_back(refused("HeaderLongerThanFile", Bytes(whole.begin(), whole.begin() + 40)));
    t.push_back(refused("WidthZero", with(p8, [](BmpSpec &s) { s.width = 0; })));
    t.push_back(refused("WidthNegative", with(p8, [](BmpSpec &s) { s.width = -5; })));
    t.push_back(refused("HeightZero", with(p8, [](BmpSpec &s) { s.height = 0; })));
    t.push_back(refused("HeightMostNegative", with(p8, [](BmpSpec &s) { s.height = INT32_MIN; })));
    t.push_back(refused("SizeWrapsAt8Bits", with(p8, [](BmpSpec &s) { s.width = 65537; s.height = 65536; })));
    t.push_back(refused("OverPixelLimit", with(p8, [](BmpSpec &s) { s.width = 1; s.height = 1 << 28; })));
    t.push_back(refused("Rle8HugeClaim", with(rle(5, 3, {0, 1}), [](BmpSpec &s) { s.width = 30000; s.height = 30000; })));
    t.push_back(refused("Os2v1SizeWraps", with(p24, [](BmpSpec &s) { s.headerSize = 12; s.width = 65535; s.height = 65535; })));
    for (std::uint16_t bits : {0, 2, 3, 7, 48, 64})
        t.push_back(refused("BitCount" + std::to_string(bits), with(p8, [&](BmpSpec &s) { s.bitCount = bits; })));
    for (std::uint32_t c : {4u, 5u, 6u, 99u})
        t.push_back(refused("Compression" + std::to_string(c), with(p8, [&](BmpSpec &s) { s.compression = c; })));
    t.push_back(refused("Rle8AtFourBits", with(rle(5, 3, {0, 1}), [](BmpSpec &s) { s.bitCount = 4; })));
    t.push_back(refused("Rle4AtEightBits", with(rle(5, 3, {0, 1}, 2), [](BmpSpec &s) { s.bitCount = 8; })));
    t.push_back(refused("BitfieldsAt24Bits", with(p24, [](BmpSpec &s) { s.compression = 3; s.masks = {0xFF0000, 0xFF00, 0xFF}; })));
    t.push_back(refused("Os2v2Huffman", with(p8, [](BmpSpec &s) { s.headerSize = 64; s.compression = 3; s.bitCount = 1; })));
    t.push_back(refused("OffsetPastEnd", with(p8, [](BmpSpec &s) { s.offBits = 0x7FFFFFF0; })));
    t.push_back(refused("OffsetInsideHeaders", with(p8, [](BmpSpec &s) { s.offBits = 30; })));

    // What one picture may cost: rows, pixels, and headers without pixel data.
    t.push_back(loads("RowsAtLimit", with(p8, [](BmpSpec &s) { s.width = 1; s.height = 65536; s.data.resize(4); }), 1, 65536, {}));
    t.push_back(refused("RowsOverLimit", with(p8, [](BmpSpec &s) { s.width = 1; s.height = 65537; s.data.resize(4); })));
    t.push_back(refused("TopDownRowsOverLimit", with(p8, [](BmpSpec &s) { s.width = 1; s.height = -65537; s.data.resize(4); })));
    t.push_back(refused("PixelsJustOverLimit", with(p1, [](BmpSpec &s) { s.width = 1025; s.height = 65536; s.data.resize(4); })));
    t.push_back(refused("NoPixelData8", with(p8, [](BmpSpec &s) { s.data.clear(); })));
    t.push_back(refused("NoPixelData24", with(p24, [](BmpSpec &s) { s.data.clear(); })));
    t.push_back(refused("NoPixelDataBitfields32", with(p32, [](BmpSpec &s) {
                            s.headerSize = 108;
                            s.compression = 3;
                            s.masks = {0xFF0000, 0xFF00, 0xFF};
                            s.data.clear();
                        })));
    std::vector<Rgb> onlyFirstByte(6);
    onlyFirstByte[3] = through16({0, 0, rgb[3].b});  // the bottom row comes first: its first blue
    t.push_back(loads("OnePixelDataByteIsEnough", with(p24, [](BmpSpec &s) { s.data.resize(1); }), 3, 2, onlyFirstByte));
    return t;
}

class BmpReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(BmpReader, GivesTheVerdictOfTheTable) { EXPECT_TRUE(givesVerdict(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Files, BmpReader, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ReaderCase> &info) { return info.param.name; });

TEST(BmpReaderRouting, ExtensionIsMatchedWithoutRegardToCase)
{
    const Bytes file = makeBmp(paletted(5, 3, testIndices(5, 3)));
    EXPECT_TRUE(loadThroughTool(file, "BMP").has_value());
    EXPECT_TRUE(loadThroughTool(file, "Bmp").has_value());
}

// A file larger than any picture within the limits needs is refused before
// it is read (the tail here is a hole, so the test costs no disk).
TEST(BmpReaderLimits, FileOverTheSizeLimitIsRefused)
{
    TempDir dir;
    const std::string path = dir / "big.bmp";
    writeFile(path, bmp24(3, 2, std::vector<Rgb>(6, {1, 2, 3})));
    ASSERT_TRUE(loadFileThroughTool(path).has_value());
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(maxFileBytes) + 1), 0);
    EXPECT_FALSE(loadFileThroughTool(path).has_value());
}

} // namespace
