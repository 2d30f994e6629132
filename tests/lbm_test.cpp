// LBM sources: a table of ILBM and PBM fixtures, one row per layout and per
// refusal, then the binary converting them under their three names. The
// expected colours of hold-and-modify and extra half-brite rows are the ones
// that netpbm's ilbmtoppm gave for the same files, checked by hand.
#include <gtest/gtest.h>

#include <functional>

#include "in_process.h"
#include "lbm_fixture.h"
#include "lbm_reader.h"
#include "texts.h"
#include "tool_run.h"

namespace {

ReaderVerdict refused(std::string name, Bytes file, LbmRefusal reason)
{
    return refusedFor(std::move(name), "lbm", std::move(file), (readFile<parseLbm, copyLbm>), reason);
}
ReaderVerdict loads(std::string name, Bytes file, int w, int h, std::vector<Rgb> pixels)
{
    return loadedAs(std::move(name), "lbm", std::move(file), w, h, std::move(pixels));
}

Bytes lbm(LbmFile s, const std::function<void(LbmFile &)> &change = {})
{
    if (change)
        change(s);
    return makeLbm(s);
}

// Overwrites four bytes of f from offset at with the low 32 bits of v, highest byte first:
// 0x01020304 is stored as 1, 2, 3, 4. There is no bounds check, so at + 3 must lie inside f. The
// rows below use it at offset 4, the FORM's length, which has to be set again whenever a finished
// file is cut.
void setBe32(Bytes &f, size_t at, size_t v)
{
    for (int i = 0; i < 4; ++i)
        f[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A map of n distinct colours.
std::vector<Rgb> mapOf(size_t n)
{
    // The casts wrap modulo 256, so the colours are distinct up to 256 entries and entry 256
    // equals entry 0 again. Entry 0 is (5, 255, 0) and entry 1 is (42, 244, 3). A shorter map is
    // always the start of a longer one, which lets a row compare a cut map of 40 with mapOf(16).
    std::vector<Rgb> m;
    for (size_t i = 0; i < n; ++i)
        m.push_back({static_cast<std::uint8_t>(i * 37 + 5), static_cast<std::uint8_t>(255 - i * 11), static_cast<std::uint8_t>(i * 3)});
    return m;
}

// Indices of a width x height picture that use every bit of planes planes.
std::vector<std::uint8_t> indicesFor(int width, int height, unsigned planes)
{
    // A pixel's value depends on its position and the plane count alone, so a row can call this
    // once for the file and again for the expected colours. With 3 planes the first values are 0,
    // 5, 2, 7, 4, 2; the i / 5 term shifts the pattern every five pixels.
    std::vector<std::uint8_t> v;
    for (int i = 0; i < width * height; ++i)
        v.push_back(static_cast<std::uint8_t>((i * 29 + i / 5) & ((1u << planes) - 1)));
    return v;
}

// An ILBM of 19x3 pixels (planes not a whole word wide, the last row odd).
LbmFile ilbm(unsigned planes, std::uint8_t compression, size_t mapEntries)
{
    LbmFile s;
    s.width = 19;
    s.height = 3;
    s.planes = static_cast<std::uint8_t>(planes);
    s.compression = compression;
    s.cmap = mapOf(mapEntries);
    s.rows = ilbmRows(indicesFor(19, 3, planes), 19, 3, planes);
    return s;
}

void planeRows(std::vector<ReaderVerdict> &t)
{
    for (unsigned planes = 1; planes <= 8; ++planes)
        for (std::uint8_t compression : {0, 1}) {
            const std::string name = "Ilbm" + std::to_string(planes) + "Planes" + (compression ? "ByteRun1" : "Uncompressed");
            t.push_back(loads(name, lbm(ilbm(planes, compression, size_t(1) << planes)), 19, 3,
                              shown(mapOf(size_t(1) << planes), indicesFor(19, 3, planes))));
        }

    // A mask plane, a transparent colour and lasso masking: transparency_test's.
    // One pixel, and the widest row of one 16-bit word.
    t.push_back(loads("Ilbm1x1", lbm(ilbm(2, 0, 4), [](LbmFile &s) {
                          s.width = s.height = 1;
                          s.rows = ilbmRows(std::vector<std::uint8_t>{3}, 1, 1, 2);
                      }), 1, 1, shown(mapOf(4), {3})));
    t.push_back(loads("Ilbm16Wide", lbm(ilbm(4, 1, 16), [](LbmFile &s) {
                          s.width = 16;
                          s.rows = ilbmRows(indicesFor(16, 3, 4), 16, 3, 4);
                      }), 16, 3, shown(mapOf(16), indicesFor(16, 3, 4))));
}

// The Amiga's display modes, from CAMG.
void displayModeRows(std::vector<ReaderVerdict> &t)
{
    // Extra half-brite: 32 colours and their halves.
    std::vector<std::uint8_t> idx;
    for (int i = 0; i < 64; ++i)
        idx.push_back(static_cast<std::uint8_t>((i * 5) % 64));
    std::vector<Rgb> halves = mapOf(32);
    for (size_t i = 0; i < 32; ++i)
        halves.push_back({static_cast<std::uint8_t>(halves[i].r / 2), static_cast<std::uint8_t>(halves[i].g / 2),
                          static_cast<std::uint8_t>(halves[i].b / 2)});
    LbmFile ehb;
    ehb.width = 16;
    ehb.height = 4;
    ehb.planes = 6;
    ehb.cmap = mapOf(32);
    ehb.camg = 0x80;
    ehb.rows = ilbmRows(idx, 16, 4, 6);
    t.push_back(loads("IlbmExtraHalfBrite", lbm(ehb), 16, 4, shown(halves, idx)));
    t.push_back(loads("IlbmExtraHalfBriteByteRun1", lbm(ehb, [](LbmFile &s) { s.compression = 1; }), 16, 4, shown(halves, idx)));
    // The display shows halves whatever the map holds past its 32 colours.
    t.push_back(loads("IlbmExtraHalfBriteMapOf64", lbm(ehb, [](LbmFile &s) { s.cmap = mapOf(64); }), 16, 4, shown(halves, idx)));
    t.push_back(loads("IlbmExtraHalfBriteMapOf64Halves", lbm(ehb, [&](LbmFile &s) { s.cmap = halves; }), 16, 4, shown(halves, idx)));
    t.push_back(loads("IlbmExtraHalfBriteMapOf40", lbm(ehb, [](LbmFile &s) { s.cmap = mapOf(40); }), 16, 4, shown(halves, idx)));
    t.push_back(loads("IlbmExtraHalfBriteAmongOtherModes", lbm(ehb, [](LbmFile &s) { s.camg = 0x00029084; }), 16, 4, shown(halves, idx)));
    // Without CAMG, 64 colours are 64 colours; half-brite means 6 planes.
    t.push_back(loads("Ilbm6PlanesWithoutCamg", lbm(ehb, [](LbmFile &s) {
                          s.cmap = mapOf(64);
                          s.camg.reset();
                      }), 16, 4, shown(mapOf(64), idx)));
    t.push_back(loads("Ilbm6PlanesCamgWithoutModes", lbm(ehb, [](LbmFile &s) { s.cmap = mapOf(64); s.camg = 0x8004; }), 16, 4,
                      shown(mapOf(64), idx)));
    t.push_back(loads("IlbmExtraHalfBriteAt5Planes", lbm(ilbm(5, 1, 32), [](LbmFile &s) { s.camg = 0x80; }), 19, 3,
                      shown(mapOf(32), indicesFor(19, 3, 5))));
    // Half-brite is 6 planes only: at 8, colours 32 to 63 are the map's own.
    t.push_back(loads("IlbmExtraHalfBriteAt8Planes", lbm(ilbm(8, 1, 256), [&](LbmFile &s) {
                          s.camg = 0x80;
                          s.width = 16;
                          s.height = 4;
                          s.rows = ilbmRows(idx, 16, 4, 8);
                      }), 16, 4, shown(mapOf(256), idx)));
    // With no map there are no colours to halve: grey, as for any index picture.
    std::vector<Rgb> grey64;
    for (int i = 0; i < 64; ++i)
        grey64.push_back(grey(static_cast<std::uint8_t>((i * 255 + 31) / 63)));
    t.push_back(loads("IlbmExtraHalfBriteWithoutMap", lbm(ehb, [](LbmFile &s) { s.cmap.reset(); }), 16, 4, shown(grey64, idx)));

    // Hold-and-modify: the top two bits pick a map colour (0) or the
    // channel to change, blue (1), red (2) or green (3); each row starts
    // from black, and a change keeps the low bits of the pixel to its left.
    LbmFile ham6;
    ham6.width = 4;
    ham6.height = 2;
    ham6.planes = 6;
    ham6.camg = 0x800;
    ham6.cmap = std::vector<Rgb>{{0x9A, 0xBC, 0xDE}, {0x12, 0x34, 0x56}};
    ham6.cmap->resize(16);
    ham6.rows = ilbmRows(std::vector<std::uint8_t>{0x15, 0x2A, 0x01, 0x30, 0x3F, 0x00, 0x10, 0x01}, 4, 2, 6);
    const std::vector<Rgb> ham6Shown = through16Each(
        {{0, 0, 80}, {160, 0, 80}, {18, 52, 86}, {18, 4, 86}, {0, 240, 0}, {154, 188, 222}, {154, 188, 14}, {18, 52, 86}});
    t.push_back(loads("IlbmHam6", lbm(ham6), 4, 2, ham6Shown));
    t.push_back(loads("IlbmHam6ByteRun1", lbm(ham6, [](LbmFile &s) { s.compression = 1; }), 4, 2, ham6Shown));
    t.push_back(loads("IlbmHam6OverHalfBrite", lbm(ham6, [](LbmFile &s) { s.camg = 0x880; }), 4, 2, ham6Shown));
    // A short map: the colours it lacks are black; no map: grey levels.
    t.push_back(loads("IlbmHam6ShortMap", lbm(ham6, [](LbmFile &s) {
                          s.cmap->resize(1);
                          s.rows = ilbmRows(std::vector<std::uint8_t>{0x00, 0x01, 0x25, 0x0F, 0x3F, 0x00, 0x10, 0x01}, 4, 2, 6);
                      }), 4, 2, through16Each({{0x9A, 0xBC, 0xDE}, {0, 0, 0}, {80, 0, 0}, {0, 0, 0}, {0, 240, 0}, {0x9A, 0xBC, 0xDE}, {0x9A, 0xBC, 0x0E}, {0, 0, 0}})));
    t.push_back(loads("IlbmHam6WithoutMap", lbm(ham6, [](LbmFile &s) { s.cmap.reset(); }), 4, 2,
                      through16Each({{0, 0, 80}, {160, 0, 80}, {17, 17, 17}, {17, 1, 17}, {0, 240, 0}, {0, 0, 0}, {0, 0, 0}, {17, 17, 17}})));
    LbmFile ham8 = ham6;
    ham8.width = 4;
    ham8.height = 1;
    ham8.planes = 8;
    ham8.cmap.reset();
    ham8.cmap.emplace();
    for (int i = 0; i < 64; ++i)
        ham8.cmap->push_back({static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(i * 2), static_cast<std::uint8_t>(i)});
    ham8.rows = ilbmRows(std::vector<std::uint8_t>{0x05, 0x40 | 33, 0x80 | 63, 0xC0 | 1}, 4, 1, 8);
    const std::vector<Rgb> ham8Shown = through16Each({{20, 10, 5}, {20, 10, 133}, {252, 10, 133}, {252, 6, 133}});
    t.push_back(loads("IlbmHam8", lbm(ham8), 4, 1, ham8Shown));
    t.push_back(loads("IlbmHam8ByteRun1", lbm(ham8, [](LbmFile &s) { s.compression = 1; }), 4, 1, ham8Shown));
    // Other plane counts hold and modify the same way, with planes - 2 bits.
    t.push_back(loads("IlbmHam5", lbm(ham6, [](LbmFile &s) {
                          s.planes = 5;
                          s.height = 1;
                          s.rows = ilbmRows(std::vector<std::uint8_t>{1, 0x15, 0x1A, 3}, 4, 1, 5);
                      }), 4, 1, through16Each({{18, 52, 86}, {178, 52, 86}, {178, 84, 86}, {0, 0, 0}})));
    // Two planes leave no bits to change a channel with: index colours.
    t.push_back(loads("IlbmHam2PlanesIsIndexed", lbm(ham6, [](LbmFile &s) {
                          s.planes = 2;
                          s.height = 1;
                          s.rows = ilbmRows(std::vector<std::uint8_t>{1, 2, 3, 0}, 4, 1, 2);
                      }), 4, 1, shown(*ham6.cmap, {1, 2, 3, 0})));
}

// Deep ILBMs: 24 planes of red, green and blue, 32 with alpha.
void deepRows(std::vector<ReaderVerdict> &t)
{
    std::vector<Rgb> pixels;
    for (int i = 0; i < 19 * 2; ++i)
        pixels.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i * 5), static_cast<std::uint8_t>(i * i)});
    std::vector<std::uint8_t> alpha;
    for (int i = 0; i < 19 * 2; ++i)
        alpha.push_back(static_cast<std::uint8_t>(i * 13));
    for (unsigned planes : {24u, 32u})
        for (std::uint8_t compression : {0, 1}) {
            LbmFile s;
            s.width = 19;
            s.height = 2;
            s.planes = static_cast<std::uint8_t>(planes);
            s.compression = compression;
            s.rows = ilbmRows(deepValues(pixels, planes == 32 ? alpha : std::vector<std::uint8_t>{}), 19, 2, planes);
            t.push_back(loads("Ilbm" + std::to_string(planes) + "Bit" + (compression ? "ByteRun1" : "Uncompressed"), lbm(s), 19, 2,
                              through16Each(pixels)));
        }
    LbmFile s;
    s.width = 2;
    s.height = 1;
    s.planes = 24;
    s.rows = ilbmRows(deepValues({{0x33, 0x22, 0x11}, {1, 0xEE, 0xFF}}), 2, 1, 24);
    // Modes and maps mean nothing to colours stored whole.
    t.push_back(loads("Ilbm24BitWithModesAndMap", lbm(s, [](LbmFile &d) {
                          d.camg = 0x880;
                          d.cmap = mapOf(4);
                      }), 2, 1, through16Each({{0x33, 0x22, 0x11}, {1, 0xEE, 0xFF}})));
    t.push_back(loads("Ilbm24BitMaskPlane", lbm(s, [](LbmFile &d) {
                          d.masking = 1;
                          d.rows = ilbmRows(deepValues({{0x33, 0x22, 0x11}, {1, 0xEE, 0xFF}}), 2, 1, 24, {1, 0});
                      }), 2, 1, {through16Each({{0x33, 0x22, 0x11}})[0], {255, 0, 255}}));
}

// netpbm's level, out of 255, of value v of a channel of bits bits in a
// direct-colour picture whose widest channel has widest bits: brought to
// that channel's range, then to 0..255, rounding each time (as its
// ilbmtoppm, then pamdepth 255, give them).
std::uint8_t netpbmLevel(std::uint32_t v, unsigned bits, unsigned widest)
{
    const std::uint64_t top = (std::uint64_t(1) << bits) - 1, range = (std::uint64_t(1) << widest) - 1;
    const std::uint64_t wide = (v * range + top / 2) / top;
    return static_cast<std::uint8_t>((wide * 255 + range / 2) / range);
}

// A direct-colour picture of 19x2 pixels whose DCOL gives these bits, and
// the colours netpbm gives it.
struct Direct {
    LbmFile file;
    std::vector<std::uint32_t> values;  // as stored
    std::vector<Rgb> colours;
};
Direct directPicture(unsigned red, unsigned green, unsigned blue, std::uint8_t compression)
{
    const unsigned bits[3] = {red, green, blue};
    const unsigned widest = std::max({red, green, blue});
    std::vector<DirectPixel> pixels;
    Direct d;
    for (std::uint32_t i = 0; i < 19 * 2; ++i) {
        // Every channel's 0, its top, and values between.
        const auto value = [&](unsigned c, std::uint32_t step) {
            const std::uint32_t top = (std::uint32_t(1) << bits[c]) - 1;
            return i == 0 ? 0 : i == 1 ? top : (i * step + c) & top;
        };
        const DirectPixel p{value(0, 7), value(1, 13), value(2, 29)};
        pixels.push_back(p);
        d.colours.push_back({netpbmLevel(p.red, red, widest), netpbmLevel(p.green, green, widest), netpbmLevel(p.blue, blue, widest)});
    }
    d.file.width = 19;
    d.file.height = 2;
    d.file.planes = static_cast<std::uint8_t>(red + green + blue);
    d.file.compression = compression;
    d.file.before = {dcolChunk(red, green, blue)};
    d.values = directValues(pixels, bits);
    d.file.rows = ilbmRows(d.values, 19, 2, d.file.planes);
    return d;
}

// Direct colour: a DCOL chunk gives the bits of red, green and blue planes.
void directRows(std::vector<ReaderVerdict> &t)
{
    const unsigned layouts[][3] = {{4, 4, 4}, {5, 6, 5}, {5, 5, 5}, {8, 8, 8}, {8, 8, 4}, {3, 4, 5}, {3, 5, 7},
                                   {10, 10, 4}, {16, 4, 4}, {1, 1, 1}, {2, 2, 2}};
    for (const auto &b : layouts)
        for (std::uint8_t compression : {0, 1}) {
            const Direct d = directPicture(b[0], b[1], b[2], compression);
            const std::string name = "IlbmDirect" + std::to_string(b[0]) + "_" + std::to_string(b[1]) + "_" +
                                     std::to_string(b[2]) + (compression ? "ByteRun1" : "Uncompressed");
            t.push_back(loads(name, lbm(d.file), 19, 2, through16Each(d.colours)));
        }
    // In 3:4:5 netpbm's two roundings show at the working depth: green 5 of
    // 15 (pixel 4) is 10 of 31, so 82, not 85 (20 of 63, not 21).
    // Modes and maps mean nothing to colours stored whole; a mask plane
    // follows the colour planes; a transparent colour is not read.
    const Direct plain = directPicture(4, 4, 4, 1);
    t.push_back(loads("IlbmDirectWithModesAndMap", lbm(plain.file, [](LbmFile &s) {
                          s.camg = 0x880;
                          s.cmap = mapOf(16);
                      }), 19, 2, through16Each(plain.colours)));
    std::vector<std::uint8_t> mask(19 * 2, 1);
    mask[3] = mask[20] = 0;
    std::vector<Rgb> masked = through16Each(plain.colours);
    masked[3] = masked[20] = {255, 0, 255};
    t.push_back(loads("IlbmDirectMaskPlane", lbm(plain.file, [&](LbmFile &s) {
                          s.masking = 1;
                          s.rows = ilbmRows(plain.values, 19, 2, 12, mask);
                      }), 19, 2, masked));
    t.push_back(loads("IlbmDirectTransparentColourNotRead", lbm(plain.file, [](LbmFile &s) {
                          s.masking = 2;
                          s.transparentColour = 0;
                      }), 19, 2, through16Each(plain.colours)));

    // Counts that do not add up to the planes, a count of 0 or over 16, more than 24 planes.
    t.push_back(refused("IlbmDirectCountsShortOfThePlanes", lbm(plain.file, [](LbmFile &s) { s.before = {dcolChunk(4, 4, 3)}; }), LbmRefusal::directColour));
    t.push_back(refused("IlbmDirectCountsOverThePlanes", lbm(plain.file, [](LbmFile &s) { s.before = {dcolChunk(4, 5, 4)}; }), LbmRefusal::directColour));
    t.push_back(refused("IlbmDirectCountOf0", lbm(plain.file, [](LbmFile &s) { s.before = {dcolChunk(0, 8, 4)}; }), LbmRefusal::directColour));
    t.push_back(refused("IlbmDirectCountOf17", lbm(plain.file, [](LbmFile &s) {
                            s.planes = 24;
                            s.before = {dcolChunk(17, 4, 3)};
                        }), LbmRefusal::directColour));
    t.push_back(refused("IlbmDirect30Planes", lbm(plain.file, [](LbmFile &s) {
                            s.planes = 30;
                            s.compression = 0;
                            s.before = {dcolChunk(10, 10, 10)};
                            s.body = Bytes(30 * 4 * 2, 0);
                        }), LbmRefusal::planes));
    // A DCOL shorter than its four bytes is skipped: 12 planes are not read.
    t.push_back(refused("IlbmDirectShortDcol", lbm(plain.file, [](LbmFile &s) { s.before = {iffChunk("DCOL", {4, 4, 4})}; }), LbmRefusal::planes));
}

// PBM, a byte a pixel, its rows padded three ways at odd widths.
void pbmLayoutRows(std::vector<ReaderVerdict> &t)
{
    const std::vector<Rgb> pal = mapOf(256);
    for (int width : {5, 17})
        for (std::uint8_t compression : {0, 1}) {
            const int height = 3;
            std::vector<std::uint8_t> idx;
            for (int i = 0; i < width * height; ++i)
                idx.push_back(static_cast<std::uint8_t>(i * 47 + 3));
            const std::pair<const char *, int> paddings[] = {
                {"EvenWidth", width + width % 2}, {"Multiple16", (width + 15) / 16 * 16}, {"NoPadding", width}};
            for (const auto &[padding, rowBytes] : paddings) {
                LbmFile s;
                s.pbm = true;
                s.width = width;
                s.height = height;
                s.compression = compression;
                s.cmap = pal;
                s.rows = pbmRows(idx, width, height, rowBytes);
                const std::string name = "Pbm" + std::to_string(width) + "Wide" + padding + (compression ? "ByteRun1" : "Uncompressed");
                t.push_back(loads(name, lbm(s), width, height, shown(pal, idx)));
                // An extra byte after the data, as real sprite sheets carry.
                t.push_back(loads(name + "ExtraByte", lbm(s, [](LbmFile &d) {
                                      d.body = d.compression ? byteRun1(d.rows, d.rows.size() / 3) : d.rows;
                                      d.body->push_back(0);
                                  }), width, height, shown(pal, idx)));
            }
        }
    LbmFile even;
    even.pbm = true;
    even.width = 4;
    even.height = 2;
    even.cmap = testPalette();
    even.rows = {0, 1, 2, 3, 4, 5, 6, 7};
    t.push_back(loads("PbmEvenWidth", lbm(even), 4, 2, shown(testPalette(), {0, 1, 2, 3, 4, 5, 6, 7})));
    std::vector<Rgb> levels;
    for (int i = 0; i < 256; ++i)
        levels.push_back(grey(static_cast<std::uint8_t>(i)));
    t.push_back(loads("PbmWithoutMapIsGrey", lbm(even, [](LbmFile &s) {
                          s.cmap.reset();
                          s.rows = {0, 1, 128, 255, 7, 200, 64, 3};
                      }), 4, 2, shown(levels, {0, 1, 128, 255, 7, 200, 64, 3})));
    t.push_back(loads("PbmIgnoresModes", lbm(even, [](LbmFile &s) { s.camg = 0x880; }), 4, 2,
                      shown(testPalette(), {0, 1, 2, 3, 4, 5, 6, 7})));
}

// Transparency, beside transparency_test's rows: always meant in an LBM.
void transparencyRows(std::vector<ReaderVerdict> &t)
{
    const Rgb maskColour = {255, 0, 255};
    LbmFile keyed = ilbm(8, 1, 256);
    keyed.masking = 2;
    keyed.transparentColour = 7;
    keyed.rows = ilbmRows(std::vector<std::uint8_t>(19 * 3, 7), 19, 3, 8);
    // A picture of nothing but its transparent colour is all mask colour.
    t.push_back(loads("IlbmEveryPixelTheTransparentColour", lbm(keyed), 19, 3, std::vector<Rgb>(19 * 3, maskColour)));
    t.push_back(loads("PbmEveryPixelTheTransparentColour", lbm(keyed, [](LbmFile &s) {
                          s.pbm = true;
                          s.rows = pbmRows(std::vector<std::uint8_t>(19 * 3, 7), 19, 3, 20);
                      }), 19, 3, std::vector<Rgb>(19 * 3, maskColour)));
    t.push_back(loads("IlbmMaskPlaneZeroEverywhereByteRun1", lbm(ilbm(4, 1, 16), [](LbmFile &s) {
                          s.masking = 1;
                          s.rows = ilbmRows(indicesFor(19, 3, 4), 19, 3, 4, std::vector<std::uint8_t>(19 * 3, 0));
                      }), 19, 3, std::vector<Rgb>(19 * 3, maskColour)));
    // The field holds 16 bits: 263 is no index of 8 planes, though its low byte is 7.
    for (unsigned colour : {263u, 0xFF07u})
        t.push_back(loads("Ilbm8PlanesTransparentColour" + std::to_string(colour) + "MarksNoPixel", lbm(keyed, [&](LbmFile &s) {
                              s.transparentColour = static_cast<std::uint16_t>(colour);
                          }), 19, 3, shown(mapOf(256), std::vector<std::uint8_t>(19 * 3, 7))));
}

// Colour maps, chunk order and padding.
void mapAndChunkRows(std::vector<ReaderVerdict> &t)
{
    // Entries the map lacks are black, entries past the planes' reach are cut.
    const std::vector<std::uint8_t> idx4 = indicesFor(19, 3, 4);
    std::vector<Rgb> three = mapOf(3);
    t.push_back(loads("IlbmShortMap", lbm(ilbm(4, 1, 3)), 19, 3, shown(three, idx4)));
    t.push_back(loads("IlbmEmptyMap", lbm(ilbm(4, 1, 0)), 19, 3, shown({}, idx4)));
    t.push_back(loads("IlbmLongMap", lbm(ilbm(4, 1, 40)), 19, 3, shown(mapOf(16), idx4)));
    t.push_back(loads("Ilbm8PlanesMapOf300", lbm(ilbm(8, 1, 300)), 19, 3, shown(mapOf(256), indicesFor(19, 3, 8))));
    t.push_back(loads("IlbmMapOfPartEntries", lbm(ilbm(4, 0, 16), [](LbmFile &s) {
                          s.cmap.reset();
                          Bytes entries;
                          for (const Rgb &c : mapOf(2))
                              entries.insert(entries.end(), {c.r, c.g, c.b});
                          entries.insert(entries.end(), {9, 9});  // a part of an entry
                          s.before = {iffChunk("CMAP", entries)};
                      }), 19, 3, shown(mapOf(2), idx4)));
    // No map: grey levels over 0 to 255.
    for (unsigned planes : {1u, 3u, 5u, 8u}) {
        std::vector<Rgb> levels;
        const unsigned top = (1u << planes) - 1;
        for (unsigned i = 0; i <= top; ++i)
            levels.push_back(grey(static_cast<std::uint8_t>((i * 255 + top / 2) / top)));
        t.push_back(loads("Ilbm" + std::to_string(planes) + "PlanesWithoutMapIsGrey", lbm(ilbm(planes, 1, 0), [](LbmFile &s) { s.cmap.reset(); }), 19, 3,
                          shown(levels, indicesFor(19, 3, planes))));
    }

    // Rounded, not cut: index 16 of 31 is 131.6, so 132 (33 at the library's
    // 6 bits a channel, where 131 would be 32).
    t.push_back(loads("Ilbm5PlanesWithoutMapRoundsItsGreys", lbm(ilbm(5, 0, 0), [](LbmFile &s) {
                          s.cmap.reset();
                          s.width = 4;
                          s.height = 1;
                          s.rows = ilbmRows(std::vector<std::uint8_t>{16, 31, 1, 15}, 4, 1, 5);
                      }), 4, 1, shown({grey(132), grey(255), grey(8), grey(123)}, {0, 1, 2, 3})));

    // Any order before BODY, unknown chunks of odd lengths skipped with
    // their pad byte, chunks after BODY and bytes after the FORM ignored.
    const LbmFile plain = ilbm(4, 1, 16);
    const std::vector<Rgb> plainShown = shown(mapOf(16), idx4);
    t.push_back(loads("IlbmMapBeforeHeader", [&] {
                          LbmFile s = plain;
                          s.cmap.reset();
                          const Bytes f = makeLbm(s);
                          Bytes body(f.begin() + 12 + 28, f.end());
                          Bytes chunks = cmapChunk(mapOf(16));
                          chunks.insert(chunks.end(), f.begin() + 12, f.begin() + 12 + 28);  // BMHD
                          chunks.insert(chunks.end(), body.begin(), body.end());
                          Bytes out = iffForm("ILBM", {chunks});
                          return out;
                      }(), 19, 3, plainShown));
    t.push_back(loads("IlbmOddChunksSkipped", lbm(plain, [](LbmFile &s) {
                          s.before = {iffChunk("ANNO", {'h', 'i', '!'}), iffChunk("GRAB", {0, 1, 0, 1}), iffChunk("DPPV", Bytes(13, 0xFF))};
                      }), 19, 3, plainShown));
    t.push_back(loads("IlbmOddMapPadded", lbm(ilbm(4, 1, 5)), 19, 3, shown(mapOf(5), idx4)));
    t.push_back(loads("IlbmChunksAfterBody", lbm(plain, [](LbmFile &s) {
                          s.after = cmapChunk(testPalette());
                          const Bytes more = iffChunk("BMHD", Bytes(20, 0));
                          s.after.insert(s.after.end(), more.begin(), more.end());
                      }), 19, 3, plainShown));
    t.push_back(loads("IlbmBytesAfterTheForm", lbm(plain, [](LbmFile &s) { s.trailer = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}; }), 19, 3, plainShown));
    t.push_back(loads("IlbmExtraByteInBody", lbm(plain, [](LbmFile &s) {
                          s.body = byteRun1(s.rows, 4);
                          s.body->push_back(0x80);
                      }), 19, 3, plainShown));
    t.push_back(loads("IlbmPadBitsSet", lbm(ilbm(1, 0, 2), [](LbmFile &s) {
                          for (size_t k = 2; k < s.rows.size(); k += 4)
                              s.rows[k] |= 0x1F, s.rows[k + 1] = 0xFF;
                      }), 19, 3, shown(mapOf(2), indicesFor(19, 3, 1))));
    t.push_back(loads("IlbmByteRun1NoOperations", lbm(plain, [](LbmFile &s) {
                          const Bytes packed = byteRun1(s.rows, 4);
                          s.body = Bytes{0x80, 0x80};
                          s.body->insert(s.body->end(), packed.begin(), packed.end());
                      }), 19, 3, plainShown));
    t.push_back(loads("IlbmLastChunkWithoutPadByte", [&] {
                          LbmFile s = ilbm(1, 0, 2);
                          s.width = 1;
                          s.height = 1;
                          s.body = Bytes{0x80, 0, 0x55};
                          Bytes f = makeLbm(s);
                          f.pop_back();  // the pad byte of BODY's odd length
                          setBe32(f, 4, f.size() - 8);
                          return f;
                      }(), 1, 1, shown(mapOf(2), {1})));
    // A FORM length that counts its own header, or is junk, is no chunk's:
    // the file's end bounds the FORM.
    for (std::uint32_t over : {4u, 0x7FFFFFF0u})
        t.push_back(loads("IlbmFormLongerThanTheFileBy" + std::to_string(over), [&] {
                              Bytes f = makeLbm(plain);
                              setBe32(f, 4, f.size() - 8 + over);
                              return f;
                          }(), 19, 3, plainShown));
    t.push_back(loads("IlbmLaterHeaderWins", lbm(plain, [](LbmFile &s) {
                          s.before = {bmhdChunk(s)};
                          s.body = byteRun1(s.rows, 4);
                          s.width = 300;  // the first header's, which the rows do not fill
                      }), 19, 3, plainShown));
}

void refusedRows(std::vector<ReaderVerdict> &t)
{
    const LbmFile plain = ilbm(4, 1, 16);
    for (std::uint8_t compression : {2, 3, 255})
        t.push_back(refused("IlbmCompression" + std::to_string(compression), lbm(plain, [&](LbmFile &s) { s.compression = compression; }), LbmRefusal::compression));
    for (std::uint8_t planes : {0, 9, 12, 16, 23, 25, 31, 33, 255})
        t.push_back(refused("Ilbm" + std::to_string(planes) + "Planes", lbm(plain, [&](LbmFile &s) {
                                s.planes = planes;
                                s.compression = 0;
                                s.body = Bytes(size_t(planes) * 4 * 3 + 8, 0);
                            }), LbmRefusal::planes));
    LbmFile pbm;
    pbm.pbm = true;
    pbm.width = 4;
    pbm.height = 2;
    pbm.cmap = testPalette();
    pbm.rows = {0, 1, 2, 3, 4, 5, 6, 7};
    for (std::uint8_t planes : {4, 24})
        t.push_back(refused("Pbm" + std::to_string(planes) + "Planes", lbm(pbm, [&](LbmFile &s) {
                                s.planes = planes;
                                s.rows.resize(size_t(planes) * 8, 1);
                            }), LbmRefusal::planes));
    t.push_back(refused("PbmMaskPlane", lbm(pbm, [](LbmFile &s) { s.masking = 1; s.rows.resize(12, 0); }), LbmRefusal::pbmMask));
    t.push_back(refused("PbmCompression2", lbm(pbm, [](LbmFile &s) { s.compression = 2; }), LbmRefusal::compression));

    // A BODY that ends before the last row, uncompressed or packed.
    t.push_back(refused("IlbmEndsBeforeLastRow", lbm(plain, [](LbmFile &s) {
                            s.compression = 0;
                            s.body = s.rows;
                            s.body->pop_back();
                        }), LbmRefusal::bodyCut));
    t.push_back(refused("IlbmByteRun1EndsBeforeLastRow", lbm(plain, [](LbmFile &s) {
                            s.body = byteRun1(s.rows, 4);
                            s.body->pop_back();
                        }), LbmRefusal::bodyCut));
    t.push_back(refused("IlbmByteRun1RunCutByTheEnd", lbm(ilbm(1, 1, 2), [](LbmFile &s) {
                            s.height = 1;
                            s.body = Bytes{0x03, 1, 2};  // a literal of four bytes, two given
                        }), LbmRefusal::bodyCut));
    t.push_back(refused("IlbmBodyEmpty", lbm(plain, [](LbmFile &s) { s.body = Bytes{}; }), LbmRefusal::bodyCut));
    t.push_back(refused("PbmEndsBeforeLastRow", lbm(pbm, [](LbmFile &s) { s.rows.pop_back(); }), LbmRefusal::bodyCut));
    // A run that crosses the end of its plane's row.
    t.push_back(refused("IlbmRunCrossesRowEnd", lbm(ilbm(1, 1, 2), [](LbmFile &s) {
                            s.width = 16;
                            s.height = 2;
                            s.body = Bytes{0xFD, 0xF0, 0xFF, 0x0F};  // four bytes where a row holds two, then a row
                        }), LbmRefusal::runPastRow));
    // One byte past its row, a literal or a repeat, at a row's start or after a run.
    const std::pair<const char *, Bytes> onePast[] = {
        {"Repeat", {0xFE, 0xF0, 0x01, 0xFF, 0xFF}},           // three bytes where a row holds two
        {"Literal", {0x02, 0xF0, 0x0F, 0xFF, 0x01, 0xFF, 0xFF}},
        {"RepeatAfterARun", {0x00, 0xF0, 0xFF, 0x0F, 0x01, 0xFF, 0xFF}},
    };
    for (const auto &[kind, body] : onePast)
        t.push_back(refused(std::string("IlbmRunOneBytePastItsRow") + kind, lbm(ilbm(1, 1, 2), [&](LbmFile &s) {
                                s.width = 16;
                                s.height = 2;
                                s.body = body;
                            }), LbmRefusal::runPastRow));
    t.push_back(refused("PbmRunOneBytePastItsRow", lbm(pbm, [](LbmFile &s) {
                            s.compression = 1;
                            s.height = 1;
                            s.body = Bytes{0xFC, 3};  // five bytes where a row holds four
                        }), LbmRefusal::runPastRow));
    t.push_back(refused("PbmRunCrossesRowEnd", lbm(pbm, [](LbmFile &s) {
                            s.compression = 1;
                            s.body = Bytes{0xF9, 3, 0xFD, 4};  // eight bytes where a row holds four, then a row
                        }), LbmRefusal::runPastRow));

    // Sizes outside the limits.
    t.push_back(refused("IlbmWidthZero", lbm(plain, [](LbmFile &s) { s.width = 0; }), LbmRefusal::pictureSize));
    t.push_back(refused("IlbmHeightZero", lbm(plain, [](LbmFile &s) { s.height = 0; }), LbmRefusal::pictureSize));
    t.push_back(refused("PbmPixelsJustOverLimit", lbm(pbm, [](LbmFile &s) {
                            s.width = 65535;
                            s.height = 1025;
                            s.compression = 1;
                            s.body = Bytes{};
                            for (int y = 0; y < 1025; ++y)
                                for (int k = 0; k < 512; ++k)
                                    s.body->insert(s.body->end(), {0x81, 7});
                        }), LbmRefusal::pictureSize));

    // Chunk lengths past the end: refused at once, not read through.
    t.push_back(refused("IlbmJunkChunkLength", lbm(plain, [](LbmFile &s) {
                            s.before = {Bytes{'J', 'U', 'N', 'K', 0x7F, 0xFF, 0xFF, 0xF0, 1, 2}};
                        }), LbmRefusal::chunkLength));
    t.push_back(refused("IlbmBodyLongerThanTheFile", [&] {
                        Bytes f = makeLbm(plain);
                        f.resize(f.size() - 6);
                        setBe32(f, 4, f.size() - 8);  // the FORM fits the file, its BODY does not
                        return f;
                    }(), LbmRefusal::chunkLength));
    t.push_back(refused("IlbmBodyPastTheFormsEnd", [&] {
                        Bytes f = makeLbm(plain);
                        setBe32(f, 4, f.size() - 8 - 20);
                        return f;
                    }(), LbmRefusal::chunkLength));

    // The header must come before BODY, whole.
    t.push_back(refused("IlbmWithoutHeader", iffForm("ILBM", {cmapChunk(mapOf(16)), iffChunk("BODY", plain.rows)}), LbmRefusal::noHeader));
    t.push_back(refused("IlbmHeaderAfterBody", iffForm("ILBM", {iffChunk("BODY", plain.rows), bmhdChunk(plain)}), LbmRefusal::noHeader));
    t.push_back(refused("IlbmHeaderOf18Bytes", [&] {
                        Bytes h = bmhdChunk(plain);
                        return iffForm("ILBM", {iffChunk("BMHD", Bytes(h.begin() + 8, h.begin() + 26)), iffChunk("BODY", plain.rows)});
                    }(), LbmRefusal::noHeader));
    t.push_back(refused("IlbmWithoutBody", iffForm("ILBM", {bmhdChunk(plain), cmapChunk(mapOf(16))}), LbmRefusal::noBody));

    // IFF files that hold no ILBM or PBM picture.
    t.push_back(refused("IffSound", iffForm("8SVX", {iffChunk("VHDR", Bytes(20, 0)), iffChunk("BODY", Bytes(64, 1))}), LbmRefusal::notLbm));
    t.push_back(refused("IffText", iffForm("FTXT", {iffChunk("CHRS", {'h', 'e', 'l', 'l', 'o'})}), LbmRefusal::notLbm));
    t.push_back(refused("IffAnimation", iffForm("ANIM", {makeLbm(plain)}), LbmRefusal::notLbm));
    for (const char *group : {"LIST", "CAT "})
        t.push_back(refused(std::string("Iff") + (group[0] == 'L' ? "List" : "Cat"), [&] {
                            Bytes f = iffForm("ILBM", {makeLbm(plain)});
                            std::copy(group, group + 4, f.begin());
                            return f;
                        }(), LbmRefusal::notLbm));
    t.push_back(refused("IffAcbm", iffForm("ACBM", {bmhdChunk(plain), iffChunk("ABIT", plain.rows)}), LbmRefusal::notLbm));
    t.push_back(refused("NotIff", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, LbmRefusal::notLbm));
    t.push_back(refused("LbmEmpty", Bytes{}, LbmRefusal::notLbm));
    t.push_back(refused("LbmFormHeaderOnly", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}, LbmRefusal::noBody));
    t.push_back(refused("LbmCutInTheFormHeader", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B'}, LbmRefusal::notLbm));
}

std::vector<ReaderVerdict> cases()
{
    std::vector<ReaderVerdict> t;
    planeRows(t);
    displayModeRows(t);
    deepRows(t);
    directRows(t);
    pbmLayoutRows(t);
    transparencyRows(t);
    mapAndChunkRows(t);
    refusedRows(t);
    return t;
}

READER_TABLE(Lbm, GivesTheVerdictOfTheTable, cases());

LbmFile sprite(unsigned planes) { return ilbm(planes, 1, size_t(1) << planes); }

// The three names real games use, in any case, each converted under its own name.
TEST(LbmInAList, ConvertsUnderEachOfItsNames)
{
    TempDir dir;
    // Three names share the stem "rock", so their outputs would overwrite one another if the
    // extension were dropped; each keeps it, as in temp/rock.lbm.bmp.
    const std::vector<std::string> names = {"rock.lbm", "rock.ilbm", "rock.iff", "ROCK2.LBM", "Rock3.Ilbm", "rock4.IFF"};
    // Files get 3 to 8 planes in the order of names, so each holds a different picture and one
    // converted under another's name would fail the comparison below.
    for (size_t i = 0; i < names.size(); ++i)
        writeFile(dir / ("src/" + names[i]), makeLbm(sprite(static_cast<unsigned>(i + 3))));
    std::vector<std::string> args{"src/"};
    args.insert(args.end(), names.begin(), names.end());
    const RunResult r = runTool(dir.path(), args, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    for (size_t i = 0; i < names.size(); ++i) {
        const unsigned planes = static_cast<unsigned>(i + 3);
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(outputIs(dir / ("temp/" + names[i] + ".bmp"), 19, 3,
                             shown(mapOf(size_t(1) << planes), indicesFor(19, 3, planes))));
    }
}

// A map too short for its indices after a file of a full palette: the
// missing entries are black, not the earlier file's colours.
TEST(LbmInAList, ShortMapAfterAFullPaletteIsBlackWhereItEnds)
{
    TempDir dir;
    // The short map is the start of this one, so colours left over would look plausible: index 3
    // would show (116, 222, 9) where black is expected. The 16x16 picture uses all 256 entries.
    const std::vector<Rgb> full = mapOf(256);
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<std::uint8_t>(i));
    writeFile(dir / "src/full.bmp", bmp8(16, 16, full, all));
    writeFile(dir / "src/short.lbm", makeLbm(ilbm(4, 1, 3)));
    // Both files must go through one run, the full palette first; separate runs could not carry
    // colours over.
    const RunResult r = runTool(dir.path(), {"src/", "full", "short.lbm"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(outputIs(dir / "temp/full.bmp", 16, 16, shown(full, all)));
    EXPECT_TRUE(outputIs(dir / "temp/short.lbm.bmp", 19, 3, shown(mapOf(3), indicesFor(19, 3, 4))));
}

TEST(LbmInAList, RefusedFileEndsTheRunAsNotFound)
{
    TempDir dir;
    LbmFile s = sprite(4);
    s.compression = 2;
    writeFile(dir / "src/bad.ilbm", makeLbm(s));
    writeFile(dir / "src/after.lbm", makeLbm(sprite(4)));
    const RunResult r = runTool(dir.path(), {"src/", "bad.ilbm", "after.lbm"}, "");
    EXPECT_EQ(r.out, nl(notFound("src/bad.ilbm.bmp")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
}

} // namespace
