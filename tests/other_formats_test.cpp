// TGA, PCX and LBM, the other formats a file list can name: a table of
// fixtures with their verdicts, then the binary converting them.
#include <gtest/gtest.h>

#include <functional>

#include "gif_fixture.h"
#include "in_process.h"
#include "other_fixture.h"
#include "png_fixture.h"
#include "pcx_reader.h"
#include "tga_reader.h"
#include "texts.h"
#include "tool_run.h"

namespace {


ReaderVerdict refusedPcx(std::string name, PcxRefusal reason, Bytes file)
{
    return refusedFor(std::move(name), "pcx", std::move(file), (readFile<parsePcx, copyPcx>), reason);
}
ReaderVerdict refusedTga(std::string name, TgaRefusal reason, Bytes file)
{
    return refusedFor(std::move(name), "tga", std::move(file), (readFile<parseTga, copyTga>), reason);
}
ReaderVerdict loads(std::string name, std::string ext, Bytes file, int w, int h, std::vector<Rgb> pixels)
{
    return loadedAs(std::move(name), std::move(ext), std::move(file), w, h, std::move(pixels));
}

Bytes tga(TgaFile s, const std::function<void(TgaFile &)> &change = {})
{
    if (change)
        change(s);
    return makeTga(s);
}

// Six different colours, read as a 3x2 picture with the top row first. As no two are equal,
// swapped rows, mirrored rows and mixed-up channels all change the result.
const std::vector<Rgb> pic = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {17, 99, 201}, {250, 250, 250}, {3, 6, 9}};

// Rows of a 24-bit TGA stored right to left: each stored row reversed.
Bytes mirroredRows(const Bytes &data, int width, int height, int size)
{
    // Starts from a copy, so bytes past the width x height pixels stay at the end unchanged. The
    // data must hold at least width x height x size bytes, as the loops index it without a check.
    Bytes out = data;
    // Whole pixels trade places while the bytes inside each keep their order. At width 3, column 0
    // takes stored pixel 2, column 1 stays and column 2 takes pixel 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < size; ++k)
                out[static_cast<size_t>((y * width + x) * size + k)] =
                    data[static_cast<size_t>((y * width + width - 1 - x) * size + k)];
    return out;
}

// The layouts that other writers save and the library has no case for:
// 1-bit grey, grey with alpha, grey colour maps, maps that start past
// index 0, rows stored right to left.
void tgaLayoutCases(std::vector<ReaderVerdict> &t, const TgaFile &rgb, const TgaFile &mapped)
{
    const std::vector<Rgb> pal = testPalette();
    // Black and white, a bit per pixel in rows of whole bytes, most
    // significant first: 9 pixels take two bytes a row.
    const std::vector<std::uint8_t> top = {1, 0, 1, 1, 0, 0, 1, 0, 1}, bottom = {0, 1, 1, 0, 1, 0, 0, 0, 1};
    std::vector<std::uint8_t> bwIdx = top;
    bwIdx.insert(bwIdx.end(), bottom.begin(), bottom.end());
    const std::vector<Rgb> bwShown = shown({grey(0), grey(255)}, bwIdx);
    TgaFile bw;
    bw.imageType = 3;
    bw.width = 9;
    bw.height = 2;
    bw.bits = 1;
    bw.data = packedBits(bottom, 1);
    const Bytes topBits = packedBits(top, 1);
    bw.data.insert(bw.data.end(), topBits.begin(), topBits.end());
    t.push_back(loads("TgaGrey1Bit", "tga", tga(bw), 9, 2, bwShown));
    t.push_back(loads("TgaGrey1BitTopDown", "tga", tga(bw, [&](TgaFile &s) {
                          s.descriptor = 0x20;
                          s.data = topBits;
                          const Bytes b = packedBits(bottom, 1);
                          s.data.insert(s.data.end(), b.begin(), b.end());
                      }), 9, 2, bwShown));
    t.push_back(loads("TgaGrey1BitShortIsBlack", "tga", tga(bw, [](TgaFile &s) { s.data.resize(1); }), 9, 2,
                      shown({grey(0), grey(255)}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0})));
    t.push_back(refusedTga("TgaGrey1BitRle", TgaRefusal::pixelSize, tga(bw, [](TgaFile &s) { s.imageType = 11; })));

    // Grey and alpha pairs: the alpha is dropped.
    TgaFile la;
    la.imageType = 3;
    la.width = 4;
    la.height = 2;
    la.bits = 16;
    la.descriptor = 8;
    la.data = {10, 255, 20, 0, 30, 128, 40, 1, 0, 255, 64, 0, 128, 9, 255, 255};
    const std::vector<Rgb> laShown = shown({grey(0), grey(64), grey(128), grey(255), grey(10), grey(20), grey(30), grey(40)},
                                           {0, 1, 2, 3, 4, 5, 6, 7});
    t.push_back(loads("TgaGreyAlpha16", "tga", tga(la), 4, 2, laShown));
    t.push_back(loads("TgaGreyAlpha16Rle", "tga", tga(la, [](TgaFile &s) {
                          s.imageType = 11;
                          s.data = {0x81, 10, 255, 0x02, 30, 128, 40, 1, 0, 255, 0x83, 200, 7};
                      }), 4, 2, shown({grey(40), grey(0), grey(200), grey(10), grey(30)}, {1, 2, 2, 2, 3, 3, 4, 0})));
    t.push_back(loads("TgaGreyAlpha16RleCutInsidePixel", "tga", tga(la, [](TgaFile &s) {
                          s.imageType = 11;
                          s.descriptor = 0;
                          s.data = {0x05, 1, 255, 2, 255, 3, 255, 4, 255, 5, 255, 6};
                      }), 4, 2, shown({grey(5), grey(6), grey(0), grey(1), grey(2), grey(3), grey(4)}, {0, 1, 2, 2, 3, 4, 5, 6})));
    t.push_back(loads("TgaGreyAlpha16RightToLeft", "tga", tga(la, [](TgaFile &s) {
                          s.descriptor = 0x18;
                          s.data = mirroredRows(s.data, 4, 2, 2);
                      }), 4, 2, laShown));

    // A map of 8-bit entries: grey levels.
    t.push_back(loads("TgaMapEntryBits8", "tga", tga(mapped, [](TgaFile &s) {
                          s.mapEntryBits = 8;
                          s.map = {0, 255, 30, 60, 90, 120, 150, 180};
                      }), 4, 2, shown({grey(0), grey(255), grey(30), grey(60), grey(90), grey(120), grey(150), grey(180)},
                                      {1, 2, 3, 4, 5, 6, 7, 0})));
    t.push_back(refusedTga("TgaMapEntryBits12", TgaRefusal::mapEntrySize, tga(mapped, [](TgaFile &s) { s.mapEntryBits = 12; })));

    // A map whose first entry is index 3: entries red and blue are indices
    // 3 and 4, and indices the map gives no entry are black.
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    TgaFile first;
    first.imageType = 1;
    first.mapType = 1;
    first.mapFirst = 3;
    first.mapLength = 2;
    first.map = {0, 0, 255, 255, 0, 0};
    first.width = 4;
    first.height = 1;
    first.bits = 8;
    first.data = {0, 3, 4, 5};
    t.push_back(loads("TgaMapFirstIndex3", "tga", tga(first), 4, 1, shown({{}, red, blue, {}}, {0, 1, 2, 0})));
    t.push_back(loads("TgaMapFirstIndex3Entries16Bits", "tga", tga(first, [](TgaFile &s) {
                          s.mapEntryBits = 16;
                          s.map = {0x00, 0x7C, 0x1F, 0x00};  // red 31, blue 31 (5-5-5)
                      }), 4, 1, shown({{}, {248, 0, 0}, {0, 0, 248}, {}}, {0, 1, 2, 0})));
    t.push_back(loads("TgaMapFirstIndex255", "tga", tga(first, [](TgaFile &s) {
                          s.mapFirst = 255;
                          s.data = {0, 255, 254, 1};
                      }), 4, 1, shown({{}, red}, {0, 1, 0, 0})));
    t.push_back(loads("TgaMapShorterThanIndices", "tga", tga(mapped, [](TgaFile &s) {
                          s.mapLength = 2;
                          s.map.resize(6);
                          s.data = {0, 1, 2, 200, 255, 1, 0, 7};
                      }), 4, 2, shown({pal[0], pal[1]}, {255, 1, 0, 7, 0, 1, 2, 200})));

    // Rows stored right to left (origin at the right), bottom-up or top-down.
    const std::vector<Rgb> picShown = through16Each(pic);
    t.push_back(loads("Tga24RightToLeft", "tga", tga(rgb, [](TgaFile &s) {
                          s.descriptor = 0x10;
                          s.data = mirroredRows(s.data, 3, 2, 3);
                      }), 3, 2, picShown));
    t.push_back(loads("Tga24TopRight", "tga", tga(rgb, [](TgaFile &s) {
                          s.descriptor = 0x30;
                          s.data = mirroredRows(tgaPixels24(3, 2, {pic[3], pic[4], pic[5], pic[0], pic[1], pic[2]}), 3, 2, 3);
                      }), 3, 2, picShown));
    t.push_back(loads("TgaMappedRleRightToLeft", "tga", tga(mapped, [](TgaFile &s) {
                          s.imageType = 9;
                          s.descriptor = 0x10;
                          s.data = {0x85, 3, 0x01, 4, 5};
                      }), 4, 2, shown(pal, {5, 4, 3, 3, 3, 3, 3, 3})));
}

// One plane of each row of a 3x2 picture of colours (and alpha), as PCX lines.
std::vector<Bytes> planeLines(const std::vector<Rgb> &pixels, int width, const Bytes &alpha = {})
{
    // The height follows from the number of pixels. The width must be above 0, or the loop never
    // ends, and the pixels must fill whole rows. Alpha is either empty or has one value per pixel.
    std::vector<Bytes> lines;
    for (size_t y = 0; y * static_cast<size_t>(width) < pixels.size(); ++y) {
        Bytes r, g, b, a;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            const Rgb &c = pixels[y * static_cast<size_t>(width) + x];
            r.push_back(c.r);
            g.push_back(c.g);
            b.push_back(c.b);
            if (!alpha.empty())
                a.push_back(alpha[y * static_cast<size_t>(width) + x]);
        }
        // One line per plane, in the order a PCX row stores them: red, green, blue and, if given,
        // alpha.
        lines.insert(lines.end(), {r, g, b});
        if (!alpha.empty())
            lines.push_back(a);
    }
    return lines;
}

// Indices in planes of bits each: plane p holds bits p x bits and up of each index.
std::vector<Bytes> indexLines(const std::vector<std::uint8_t> &indices, int width, unsigned bits, unsigned planes)
{
    // As in planeLines, the width must be above 0 and divide the number of indices. A row gives
    // its planes one after another, lowest bits first.
    std::vector<Bytes> lines;
    for (size_t y = 0; y * static_cast<size_t>(width) < indices.size(); ++y)
        for (unsigned p = 0; p < planes; ++p) {
            std::vector<std::uint8_t> v;
            // The shifted index is not masked here, so packedBits is relied on to take only the
            // low bits. Index 5 in three planes of 1 bit gives 1 in plane 0, 0 in plane 1 and 1 in
            // plane 2.
            for (size_t x = 0; x < static_cast<size_t>(width); ++x)
                v.push_back(static_cast<std::uint8_t>(indices[y * static_cast<size_t>(width) + x] >> (p * bits)));
            lines.push_back(packedBits(v, bits));
        }
    return lines;
}

// A one-pixel PBM with no map, grey 0x80. Its FORM length counts the
// FORM's own header, as some writers' do.
Bytes onePixelPbm()
{
    return {'F', 'O', 'R', 'M', 0, 0, 0, 0x2E, 'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D', 0, 0, 0, 20,
            0, 1, 0, 1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1,
            'B', 'O', 'D', 'Y', 0, 0, 0, 2, 0x80, 0};
}

// pic in three uncompressed planes.
PcxFile pcxRaw24()
{
    PcxFile raw24;
    raw24.width = 3;
    raw24.height = 2;
    raw24.planes = 3;
    raw24.encoding = 0;
    raw24.bytesPerLine = 3;
    raw24.lines = planeLines(pic, 3);
    return raw24;
}

// 256 distinct colours.
std::vector<Rgb> widePalette()
{
    std::vector<Rgb> wide(256);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
    return wide;
}

// Uncompressed 8 and 24-bit rows (four planes, with alpha, are transparency_test's).
void pcxUncompressedRows(std::vector<ReaderVerdict> &t)
{
    const std::vector<Rgb> picShown = through16Each(pic);
    // A byte of 0xC0 or more is a pixel, not a run.
    PcxFile one;
    one.width = 1;
    one.height = 1;
    one.planes = 3;
    one.encoding = 0;
    one.bytesPerLine = 1;
    one.lines = {{51}, {102}, {204}};
    one.trailer = {12};
    t.push_back(loads("Pcx24Uncompressed1x1", "pcx", makePcx(one), 1, 1, {through16({51, 102, 204})}));
    const PcxFile raw24 = pcxRaw24();
    t.push_back(loads("Pcx24Uncompressed", "pcx", makePcx(raw24), 3, 2, picShown));
    const std::vector<Rgb> wide = widePalette();
    const std::vector<std::uint8_t> high = {0xC0, 0xFF, 0xC1, 0xC1, 3, 0xFE, 0x3F, 0xC0, 0xC0, 0};
    PcxFile raw8;
    raw8.width = 5;
    raw8.height = 2;
    raw8.encoding = 0;
    raw8.lines = {Bytes(high.begin(), high.begin() + 5), Bytes(high.begin() + 5, high.end())};
    raw8.trailer = pcxPalette(wide);
    t.push_back(loads("Pcx8Uncompressed", "pcx", makePcx(raw8), 5, 2, shown(wide, high)));
}

// 1, 2 and 4-bit pixels in one plane or more, and the colours their headers give.
void pcxFewBitRows(std::vector<ReaderVerdict> &t)
{
    const std::vector<Rgb> pal = testPalette();
    // 1 bit in one plane: black and white, unless the header's first two
    // entries give colours of their own.
    const std::vector<std::uint8_t> bw = {1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1};
    PcxFile bits1;
    bits1.width = 9;
    bits1.height = 2;
    bits1.bits = 1;
    bits1.lines = indexLines(bw, 9, 1, 1);
    t.push_back(loads("Pcx1Bit", "pcx", makePcx(bits1), 9, 2, shown({grey(0), grey(255)}, bw)));
    t.push_back(loads("Pcx1BitHeaderColours", "pcx", makePcx([&] { PcxFile s = bits1; s.headerPalette = {pal[2], pal[3]}; return s; }()),
                      9, 2, shown({pal[2], pal[3]}, bw)));
    t.push_back(loads("Pcx1BitUncompressedOddLineBytes", "pcx", makePcx([&] {
                          PcxFile s = bits1;
                          s.width = 3;
                          s.encoding = 0;
                          s.bytesPerLine = 1;
                          s.lines = indexLines({1, 0, 1, 0, 1, 1}, 3, 1, 1);
                          return s;
                      }()), 3, 2, shown({grey(0), grey(255)}, {1, 0, 1, 0, 1, 1})));
    t.push_back(refusedPcx("Pcx1BitLinesShorterThanWidth", PcxRefusal::bytesPerLine, makePcx([&] { PcxFile s = bits1; s.width = 17; return s; }())));

    // 1 bit in 2, 3 or 4 planes, plane p giving bit p of the index, and 2 or
    // 4-bit packed pixels: the header's 16 entries.
    const std::vector<Rgb> sixteen = {{0, 0, 255}, {250, 250, 250}, {17, 99, 201}, {3, 6, 9}, {0, 255, 0}, {255, 0, 0},
                                      {10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}, {130, 140, 150},
                                      {160, 170, 180}, {190, 200, 210}, {220, 230, 240}, {250, 5, 128}, {66, 77, 88}};
    const std::vector<std::uint8_t> idx16 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 3, 8};
    for (auto [bits, planes] : {std::pair<unsigned, unsigned>{1, 2}, {1, 3}, {1, 4}, {2, 1}, {4, 1}}) {
        std::vector<std::uint8_t> idx;
        for (std::uint8_t i : idx16)
            idx.push_back(static_cast<std::uint8_t>(i & ((1u << (bits * planes)) - 1)));
        PcxFile s;
        s.width = 19;
        s.height = 1;
        s.bits = static_cast<std::uint8_t>(bits);
        s.planes = static_cast<std::uint8_t>(planes);
        s.headerPalette = sixteen;
        s.lines = indexLines(idx, 19, bits, planes);
        const std::string name =
            planes > 1 ? "Pcx1Bit" + std::to_string(planes) + "Planes" : "Pcx" + std::to_string(bits) + "BitPacked";
        t.push_back(loads(name, "pcx", makePcx(s), 19, 1, shown(sixteen, idx)));
    }
    // Equal first entries mean black and white only in one plane of 1 bit;
    // with more planes every entry is a colour of the picture.
    std::vector<Rgb> twins = sixteen;
    twins[1] = twins[0];
    for (unsigned planes : {2u, 3u, 4u}) {
        std::vector<std::uint8_t> idx;
        for (std::uint8_t i : idx16)
            idx.push_back(static_cast<std::uint8_t>(i & ((1u << planes) - 1)));
        PcxFile s;
        s.width = 19;
        s.height = 1;
        s.bits = 1;
        s.planes = static_cast<std::uint8_t>(planes);
        s.headerPalette = twins;
        s.lines = indexLines(idx, 19, 1, planes);
        t.push_back(loads("Pcx1Bit" + std::to_string(planes) + "PlanesFirstEntriesEqual", "pcx", makePcx(s), 19, 1,
                          shown(twins, idx)));
    }
    PcxFile six;  // 3x2, six colours in three planes of one byte a line
    six.width = 3;
    six.height = 2;
    six.bits = 1;
    six.planes = 3;
    six.bytesPerLine = 1;
    six.headerPalette = sixteen;
    six.lines = indexLines({5, 4, 0, 2, 1, 3}, 3, 1, 3);
    t.push_back(loads("Pcx1Bit3PlanesOddLineBytes", "pcx", makePcx(six), 3, 2, shown(sixteen, {5, 4, 0, 2, 1, 3})));
    for (auto [bits, planes] : {std::pair<int, int>{8, 2}, {2, 2}, {4, 2}, {1, 5}, {3, 1}, {16, 1}, {24, 1}, {8, 0}}) {
        PcxFile s = six;
        s.bits = static_cast<std::uint8_t>(bits);
        s.planes = static_cast<std::uint8_t>(planes);
        s.bytesPerLine = 8;
        t.push_back(refusedPcx("Pcx" + std::to_string(bits) + "Bits" + std::to_string(planes) + "Planes", PcxRefusal::layout, makePcx(s)));
    }
}

// How the rows are stored: cut short, unpadded at the end, runs across rows and planes.
void pcxDataRows(std::vector<ReaderVerdict> &t)
{
    const std::vector<Rgb> pal = testPalette();
    const PcxFile raw24 = pcxRaw24();
    const std::vector<Rgb> wide = widePalette();
    // Data that ends before the last row is cut, not padded: one writer
    // saves a one-pixel-wide colour picture without its last blue plane.
    PcxFile cut;
    cut.width = 1;
    cut.height = 2;
    cut.planes = 3;
    cut.bytesPerLine = 2;
    cut.trailer = {0x33, 0, 0x66, 0, 0x33, 0, 0x66, 0};
    t.push_back(refusedPcx("Pcx24EndsBeforeLastRow", PcxRefusal::dataCut, makePcx(cut)));
    t.push_back(refusedPcx("Pcx24UncompressedEndsBeforeLastRow", PcxRefusal::dataCut, [&] {
                            Bytes f = makePcx(raw24);
                            f.pop_back();
                            return f;
                        }()));
    t.push_back(refusedPcx("Pcx8RunCutByTheEnd", PcxRefusal::dataCut, [&] {
                            PcxFile s;
                            s.width = 4;
                            s.height = 1;
                            s.bytesPerLine = 4;
                            s.trailer = {1, 2, 0xC2};
                            return makePcx(s);
                        }()));
    // The last row's padding is no pixel: a file without it is whole.
    PcxFile pad;
    pad.width = 1;
    pad.height = 2;
    pad.bytesPerLine = 2;
    pad.trailer = {1, 0, 2};
    Bytes padPalette = pcxPalette(pal);
    pad.trailer.insert(pad.trailer.end(), padPalette.begin(), padPalette.end());
    t.push_back(loads("Pcx8LastRowWithoutPadding", "pcx", makePcx(pad), 1, 2, shown(pal, {1, 2})));
    // A run crossing the row end goes on into the next row.
    PcxFile across;
    across.width = 3;
    across.height = 2;
    across.bytesPerLine = 4;
    across.trailer = {0xC6, 5, 1, 2};
    across.trailer.insert(across.trailer.end(), padPalette.begin(), padPalette.end());
    t.push_back(loads("Pcx8RunAcrossRows", "pcx", makePcx(across), 3, 2, shown(pal, {5, 5, 5, 5, 5, 1})));
    t.push_back(loads("Pcx8RunAcrossRowsUnpadded", "pcx", [&] {
                          PcxFile s = across;
                          s.width = 2;
                          s.bytesPerLine = 2;
                          s.trailer = {0xC3, 5, 1};
                          s.trailer.insert(s.trailer.end(), padPalette.begin(), padPalette.end());
                          return makePcx(s);
                      }(), 2, 2, shown(pal, {5, 5, 5, 1})));
    // Within a row a run may cross from one colour plane into the next.
    t.push_back(loads("Pcx24RunAcrossPlanes", "pcx", [&] {
                          PcxFile s;
                          s.width = 2;
                          s.height = 1;
                          s.planes = 3;
                          s.bytesPerLine = 2;
                          s.trailer = {0xC3, 7, 8, 0xC2, 9};
                          return makePcx(s);
                      }(), 2, 1, through16Each({{7, 7, 9}, {7, 8, 9}})));
}

// Where the palette of 8-bit indices comes from.
void pcxPaletteRows(std::vector<ReaderVerdict> &t)
{
    const std::vector<Rgb> pal = testPalette();
    // The palette is the 769 bytes at the end of the file, whatever lies
    // between it and the pixels.
    const std::vector<std::uint8_t> idx = testIndices(5, 3, 2);
    t.push_back(loads("Pcx8PaletteAfterJunk", "pcx", [&] {
                          Bytes f = makePcx8(5, 3, pal, idx);
                          f.insert(f.end() - 769, {12, 12, 0xC3, 7, 12});
                          return f;
                      }(), 5, 3, shown(pal, idx)));
    // Without one, indices 0 to 15 are the header's entries and the rest black.
    PcxFile noPalette;
    noPalette.width = 5;
    noPalette.height = 2;
    noPalette.headerPalette = pal;
    noPalette.lines = {{0, 1, 2, 20, 255}, {7, 6, 16, 15, 3}};
    t.push_back(loads("Pcx8WithoutPalette", "pcx", makePcx(noPalette), 5, 2, shown(pal, {0, 1, 2, 20, 255, 7, 6, 16, 15, 3})));
    // A 12 that sits 769 bytes from the end but among the pixels is a pixel.
    PcxFile mark = noPalette;
    mark.width = 800;
    mark.height = 1;
    mark.encoding = 0;
    mark.lines = {Bytes(800, 1)};
    mark.lines[0][31] = 12;
    std::vector<std::uint8_t> markIdx(800, 1);
    markIdx[31] = 12;
    t.push_back(loads("Pcx8PaletteMarkAmongThePixels", "pcx", makePcx(mark), 800, 1, shown(pal, markIdx)));
}

void pcxLayoutCases(std::vector<ReaderVerdict> &t)
{
    pcxUncompressedRows(t);
    pcxFewBitRows(t);
    pcxDataRows(t);
    pcxPaletteRows(t);
}

std::vector<ReaderVerdict> cases()
{
    std::vector<ReaderVerdict> t;
    const std::vector<Rgb> picShown = through16Each(pic);  // 3x2

    TgaFile rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.data = tgaPixels24(3, 2, pic);
    t.push_back(loads("Tga24", "tga", tga(rgb), 3, 2, picShown));
    t.push_back(loads("Tga24WithId", "tga", tga(rgb, [](TgaFile &s) { s.id = "made by a test"; }), 3, 2, picShown));
    t.push_back(loads("Tga24TopDown", "tga", tga(rgb, [](TgaFile &s) {
                          s.descriptor = 0x20;
                          s.data = tgaPixels24(3, 2, {pic[3], pic[4], pic[5], pic[0], pic[1], pic[2]});
                      }), 3, 2, picShown));
    t.push_back(loads("Tga32", "tga", tga(rgb, [](TgaFile &s) {
                          s.bits = 32;
                          s.data.clear();
                          for (int i : {3, 4, 5, 0, 1, 2})
                              s.data.insert(s.data.end(), {pic[size_t(i)].b, pic[size_t(i)].g, pic[size_t(i)].r, 255});
                      }), 3, 2, picShown));
    t.push_back(loads("Tga16", "tga", tga(rgb, [](TgaFile &s) {
                          s.bits = 16;
                          s.width = 2;
                          s.height = 1;
                          s.data = {0x1F, 0x7C, 0xE0, 0x03};  // red 31, then green 31 (5-5-5)
                      }), 2, 1, {through16({255, 0, 255}), through16({0, 255, 0})}));
    // RLE packets crossing the row end, as TGA 1.0 writers may store them.
    t.push_back(loads("Tga24RleAcrossRows", "tga", tga(rgb, [](TgaFile &s) {
                          s.imageType = 10;
                          s.data = {0x83, 9, 8, 7, 0x01, 1, 2, 3, 4, 5, 6};  // run of 4, then 2 raw pixels
                      }), 3, 2, through16Each({{7, 8, 9}, {3, 2, 1}, {6, 5, 4}, {7, 8, 9}, {7, 8, 9}, {7, 8, 9}})));
    t.push_back(loads("Tga24RleRawAcrossRows", "tga", tga(rgb, [](TgaFile &s) {
                          s.imageType = 10;
                          s.data = {0x04, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0x80, 6, 6, 6};
                      }), 3, 2, through16Each({{4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}})));
    t.push_back(loads("Tga24RleTruncatedIsZero", "tga", tga(rgb, [](TgaFile &s) {
                          s.imageType = 10;
                          s.data = {0x81, 9, 9, 9, 0x83};
                      }), 3, 2, through16Each({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {9, 9, 9}, {9, 9, 9}, {0, 0, 0}})));
    // A run over two row ends, then a raw packet that the file cuts inside its second pixel.
    t.push_back(loads("Tga32RleAcrossRowsCutInsidePixel", "tga", tga(rgb, [](TgaFile &s) {
                          s.imageType = 10;
                          s.bits = 32;
                          s.width = 2;
                          s.height = 4;
                          s.data = {0x84, 1, 2, 3, 255, 0x02, 4, 5, 6, 255, 7, 8};
                      }), 2, 4, through16Each({{0, 8, 7}, {0, 0, 0}, {3, 2, 1}, {6, 5, 4}, {3, 2, 1}, {3, 2, 1}, {3, 2, 1}, {3, 2, 1}})));
    t.push_back(loads("Tga24ShortIsZero", "tga", tga(rgb, [](TgaFile &s) { s.data.resize(9); }), 3, 2,
                      through16Each({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, pic[3], pic[4], pic[5]})));

    const std::vector<Rgb> pal = testPalette();
    TgaFile mapped;
    mapped.imageType = 1;
    mapped.mapType = 1;
    mapped.mapLength = static_cast<std::uint16_t>(pal.size());
    for (const Rgb &c : pal)
        mapped.map.insert(mapped.map.end(), {c.b, c.g, c.r});
    mapped.width = 4;
    mapped.height = 2;
    mapped.bits = 8;
    mapped.data = {5, 6, 7, 0, 1, 2, 3, 4};
    t.push_back(loads("TgaMapped", "tga", tga(mapped), 4, 2, shown(pal, {1, 2, 3, 4, 5, 6, 7, 0})));
    t.push_back(loads("TgaMappedRleAcrossRows", "tga", tga(mapped, [](TgaFile &s) {
                          s.imageType = 9;
                          s.data = {0x85, 3, 0x01, 4, 5};
                      }), 4, 2, shown(pal, {3, 3, 4, 5, 3, 3, 3, 3})));
    t.push_back(loads("TgaMapped256", "tga", tga(mapped, [](TgaFile &s) {
                          s.mapLength = 256;
                          s.map.resize(256 * 3, 0);
                      }), 4, 2, shown(pal, {1, 2, 3, 4, 5, 6, 7, 0})));
    t.push_back(loads("TgaGrey", "tga", tga(mapped, [](TgaFile &s) {
                          s.imageType = 3;
                          s.mapType = 0;
                          s.mapLength = 0;
                          s.map.clear();
                          s.data = {0, 64, 128, 255, 10, 20, 30, 40};
                      }), 4, 2, shown({{10, 10, 10}, {20, 20, 20}, {30, 30, 30}, {40, 40, 40}, {0, 0, 0}, {64, 64, 64}, {128, 128, 128}, {255, 255, 255}},
                                      {0, 1, 2, 3, 4, 5, 6, 7})));

    tgaLayoutCases(t, rgb, mapped);

    // A colour map beside true-colour pixels is legal and unused: it is
    // skipped, whatever its length, behind the ID it follows.
    TgaFile unusedMap;
    unusedMap.mapType = 1;
    unusedMap.mapLength = 2;
    unusedMap.map = {0, 255, 0, 0, 255, 0};  // green, then green
    unusedMap.width = 2;
    unusedMap.height = 1;
    unusedMap.data = tgaPixels24(2, 1, {{255, 0, 0}, {0, 0, 255}});
    const std::vector<Rgb> redBlue = through16Each({{255, 0, 0}, {0, 0, 255}});
    t.push_back(loads("Tga24WithUnusedMap", "tga", tga(unusedMap), 2, 1, redBlue));
    t.push_back(loads("Tga24RleWithUnusedMap", "tga", tga(unusedMap, [](TgaFile &s) {
                          s.imageType = 10;
                          s.data = {0x00, 0, 0, 255, 0x00, 255, 0, 0};
                      }), 2, 1, redBlue));
    t.push_back(loads("Tga24WithIdAndUnusedMapOf16BitEntries", "tga", tga(unusedMap, [](TgaFile &s) {
                          s.id = "made by a test";
                          s.mapEntryBits = 16;
                          s.map = {0xE0, 0x03, 0xE0, 0x03};
                      }), 2, 1, redBlue));
    t.push_back(loads("Tga32WithUnusedMapOver256", "tga", tga(unusedMap, [](TgaFile &s) {
                          s.bits = 32;
                          s.data = {0, 0, 255, 255, 255, 0, 0, 255};
                          s.mapLength = 300;
                          s.map.assign(300 * 3, 0x55);
                      }), 2, 1, redBlue));
    t.push_back(refusedTga("Tga24WithUnusedMapCutShort", TgaRefusal::mapCut, tga(unusedMap, [](TgaFile &s) {
                            s.map.resize(5);
                            s.data.clear();
                        })));
    t.push_back(refusedTga("Tga24WithUnusedMapOfEntryBits12", TgaRefusal::mapEntrySize, tga(unusedMap, [](TgaFile &s) { s.mapEntryBits = 12; })));

    t.push_back(refusedTga("TgaMapOver256", TgaRefusal::mapLength, tga(mapped, [](TgaFile &s) {
                            s.mapLength = 300;
                            s.map.resize(300 * 3, 0);
                        })));
    t.push_back(refusedTga("TgaMapCutShort", TgaRefusal::mapCut, tga(mapped, [](TgaFile &s) { s.map.resize(5); s.data.clear(); })));
    // The ID comes before the map: a map cut short behind a long ID is cut
    // short all the same, though the file holds more bytes than the map.
    t.push_back(refusedTga("TgaIdAndMapCutShort", TgaRefusal::mapCut, tga(mapped, [](TgaFile &s) {
                            s.id = std::string(40, 'i');
                            s.map.resize(s.map.size() - 10);
                            s.data.clear();
                        })));
    t.push_back(refusedTga("TgaWidthZeroRle", TgaRefusal::pictureSize, tga(rgb, [](TgaFile &s) { s.width = 0; s.imageType = 10; })));
    t.push_back(refusedTga("TgaHeightZero", TgaRefusal::pictureSize, tga(rgb, [](TgaFile &s) { s.height = 0; })));
    t.push_back(refusedTga("TgaSizeWraps", TgaRefusal::pictureSize, tga(rgb, [](TgaFile &s) { s.width = 32768; s.height = 32768; s.bits = 32; })));
    for (std::uint8_t type : {0, 4, 5, 8, 12, 32, 33})
        t.push_back(refusedTga("TgaImageType" + std::to_string(type), TgaRefusal::imageType, tga(rgb, [&](TgaFile &s) { s.imageType = type; })));
    t.push_back(refusedTga("TgaMapType2", TgaRefusal::mapType, tga(mapped, [](TgaFile &s) { s.mapType = 2; })));
    t.push_back(refusedTga("TgaMappedAt16Bits", TgaRefusal::pixelSize, tga(mapped, [](TgaFile &s) { s.bits = 16; })));
    t.push_back(refusedTga("TgaTrueColourAt8Bits", TgaRefusal::pixelSize, tga(rgb, [](TgaFile &s) { s.bits = 8; })));
    t.push_back(refusedTga("TgaTooShort", TgaRefusal::tooShort, Bytes(10, 0)));
    t.push_back(refusedTga("TgaNoPixelData", TgaRefusal::noPixelData, tga(rgb, [](TgaFile &s) { s.data.clear(); })));
    t.push_back(refusedTga("TgaMappedNoPixelData", TgaRefusal::noPixelData, tga(mapped, [](TgaFile &s) { s.data.clear(); })));
    t.push_back(refusedTga("TgaPixelsJustOverLimit", TgaRefusal::pictureSize, tga(mapped, [](TgaFile &s) {
                            s.width = 1025;
                            s.height = 65535;
                            s.data.resize(1);
                        })));

    const std::vector<std::uint8_t> idx = testIndices(5, 3, 2);
    t.push_back(loads("Pcx8", "pcx", makePcx8(5, 3, pal, idx), 5, 3, shown(pal, idx)));
    t.push_back(loads("Pcx8WideLines", "pcx", makePcx8(5, 3, pal, idx, 8), 5, 3, shown(pal, idx)));
    t.push_back(loads("Pcx24", "pcx", makePcx24(3, 2, pic), 3, 2, picShown));
    t.push_back(refusedPcx("PcxLinesShorterThanWidth", PcxRefusal::bytesPerLine, makePcx8(5, 3, pal, idx, 4)));
    t.push_back(refusedPcx("PcxHugeLines", PcxRefusal::bytesPerLine, makePcx8(5, 3, pal, idx, 65535)));
    Bytes wrap = makePcx8(5, 3, pal, idx);
    wrap[8] = wrap[9] = wrap[10] = wrap[11] = 0xFF;
    wrap[66] = wrap[67] = 0xFF;
    t.push_back(refusedPcx("PcxSizeWraps", PcxRefusal::pictureSize, wrap));
    Bytes backwards = makePcx8(5, 3, pal, idx);
    backwards[4] = 9;  // xmin past xmax
    t.push_back(refusedPcx("PcxWindowBackwards", PcxRefusal::pictureSize, backwards));
    t.push_back(refusedPcx("PcxTooShort", PcxRefusal::tooShort, Bytes(100, 0)));
    const Bytes pcx8 = makePcx8(5, 3, pal, idx);
    t.push_back(refusedPcx("PcxHeaderOnly", PcxRefusal::noPixelData, Bytes(pcx8.begin(), pcx8.begin() + 128)));
    Bytes overLimit(pcx8.begin(), pcx8.begin() + 129);
    overLimit[8] = 0xFE;  // xmax 65534
    overLimit[9] = 0xFF;
    overLimit[10] = 0x00;  // ymax 1024
    overLimit[11] = 0x04;
    overLimit[66] = overLimit[67] = 0xFF;  // 65535 bytes per line
    t.push_back(refusedPcx("PcxPixelsJustOverLimit", PcxRefusal::pictureSize, overLimit));

    pcxLayoutCases(t);

    // A one-pixel PBM: grey, read by our own decoder (lbm_test.cpp has the
    // LBM layouts).
    const Bytes lbm = onePixelPbm();
    t.push_back(loads("Lbm", "lbm", lbm, 1, 1, shown({grey(0x80)}, {0})));
    t.push_back(loads("LbmUpperCase", "LBM", lbm, 1, 1, shown({grey(0x80)}, {0})));
    return t;
}

READER_TABLE(Formats, GiveTheVerdictOfTheTable, cases());

TEST(FormatsInAList, TgaAndPcxConvertUnderTheirOwnNames)
{
    TempDir dir;
    TgaFile s;
    s.width = 3;
    s.height = 2;
    s.data = tgaPixels24(3, 2, pic);
    writeFile(dir / "src/walk.tga", makeTga(s));
    writeFile(dir / "src/walk.pcx", makePcx24(3, 2, pic));
    const RunResult r = runTool(dir.path(), {"src/", "walk.tga", "walk.pcx"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(outputIs(dir / "temp/walk.tga.bmp", 3, 2, through16Each(pic)));
    EXPECT_TRUE(outputIs(dir / "temp/walk.pcx.bmp", 3, 2, through16Each(pic)));
}

TEST(FormatsInAList, CraftedTgaEndsTheRunAsNotFound)
{
    TempDir dir;
    TgaFile s;
    s.imageType = 1;
    s.mapType = 1;
    s.mapLength = 300;
    s.map.resize(900, 0x41);
    s.width = 2;
    s.height = 2;
    s.bits = 8;
    s.data = {0, 1, 2, 3};
    writeFile(dir / "src/bad.tga", makeTga(s));
    writeFile(dir / "src/after.bmp", bmp24(1, 1, {{1, 2, 3}}));
    const RunResult r = runTool(dir.path(), {"src/", "bad.tga", "after"}, "");
    EXPECT_EQ(r.out, nl(notFound("src/bad.tga.bmp")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
}

// Headers alone, claiming the largest pictures the old limits let through:
// each once cost the run between 0.6 and 3.4 GB of memory.
TEST(FormatsInAList, BareHeadersEndTheRunAsNotFound)
{
    Bytes bmp{'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 8, 1, 0, 24, 0};
    bmp.resize(54, 0);  // 1 x 134217728 at 24 bits, no compression
    const Bytes tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0xFF, 0xFF, 32, 0};  // 2048 x 65535 at 32 bits
    Bytes pcx{10, 5, 1, 8, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0x07};  // 65535 x 2048
    pcx.resize(128, 0);
    pcx[65] = 3;  // planes: 24 bits
    pcx[66] = pcx[67] = 0xFF;
    for (const auto &[name, file] : {std::pair<std::string, Bytes>{"bare.bmp", bmp}, {"bare.tga", tga}, {"bare.pcx", pcx}}) {
        // A fresh directory for each file, so nothing written for one header can hide or upset the
        // check of the next.
        TempDir dir;
        writeFile(dir / ("src/" + name), file);
        const RunResult r = runTool(dir.path(), {"src/", name}, "");
        SCOPED_TRACE(name);
        EXPECT_EQ(r.out, nl(notFound("src/" + name + ".bmp")));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
    }
}

// RLE packets whose count runs past the picture's last pixel: what is past
// it is dropped. Only a memory checker sees a packet written on past the
// end, so these rows are long (128 pixels) against a picture of 4 or 6,
// in both ways of storing a row.
TEST(TgaRlePastThePicture, IsCutAtTheLastPixel)
{
    TgaFile rgb;
    rgb.imageType = 10;
    rgb.width = 3;
    rgb.height = 2;
    TgaFile mapped;
    mapped.imageType = 9;
    mapped.mapType = 1;
    const std::vector<Rgb> pal = testPalette();
    mapped.mapLength = static_cast<std::uint16_t>(pal.size());
    for (const Rgb &c : pal)
        mapped.map.insert(mapped.map.end(), {c.b, c.g, c.r});
    mapped.width = 2;
    mapped.height = 2;
    mapped.bits = 8;
    Bytes raw128{0x7F};
    for (int i = 0; i < 128; ++i)
        raw128.insert(raw128.end(), {static_cast<std::uint8_t>(i), 2, 3});
    const std::vector<Rgb> grey9(6, through16({9, 9, 9}));
    const std::vector<ReaderVerdict> rows = {
        loads("Tga24RunOf128", "tga", tga(rgb, [](TgaFile &s) { s.data = {0xFF, 9, 9, 9}; }), 3, 2, grey9),
        loads("Tga24RunOf128AfterOnePixel", "tga", tga(rgb, [](TgaFile &s) { s.data = {0x00, 1, 1, 1, 0xFF, 9, 9, 9}; }), 3, 2,
              through16Each({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {1, 1, 1}, {9, 9, 9}, {9, 9, 9}})),
        loads("Tga24RawOf128", "tga", tga(rgb, [&](TgaFile &s) { s.data = raw128; }), 3, 2,
              through16Each({{3, 2, 3}, {3, 2, 4}, {3, 2, 5}, {3, 2, 0}, {3, 2, 1}, {3, 2, 2}})),
        loads("Tga32RunOf128", "tga", tga(rgb, [](TgaFile &s) { s.bits = 32; s.data = {0xFF, 9, 9, 9, 255}; }), 3, 2, grey9),
        loads("TgaMappedRunOf128", "tga", tga(mapped, [](TgaFile &s) { s.data = {0xFF, 5}; }), 2, 2, shown(pal, {5, 5, 5, 5})),
        // Rows stored right to left are decoded whole before they are
        // turned round: the same packets, cut there.
        loads("Tga24RightToLeftRunOf128", "tga", tga(rgb, [](TgaFile &s) { s.descriptor = 0x10; s.data = {0xFF, 9, 9, 9}; }),
              3, 2, grey9),
        loads("Tga24RightToLeftRunOf128AfterOnePixel", "tga", tga(rgb, [](TgaFile &s) {
                  s.descriptor = 0x10;
                  s.data = {0x00, 1, 1, 1, 0xFF, 9, 9, 9};
              }), 3, 2, through16Each({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {1, 1, 1}})),
        loads("Tga24RightToLeftRawOf128", "tga", tga(rgb, [&](TgaFile &s) { s.descriptor = 0x10; s.data = raw128; }), 3, 2,
              through16Each({{3, 2, 5}, {3, 2, 4}, {3, 2, 3}, {3, 2, 2}, {3, 2, 1}, {3, 2, 0}})),
        loads("Tga32RightToLeftRunOf128", "tga", tga(rgb, [](TgaFile &s) {
                  s.bits = 32;
                  s.descriptor = 0x18;
                  s.data = {0xFF, 9, 9, 9, 255};
              }), 3, 2, grey9),
        loads("TgaMappedRightToLeftRunOf128", "tga", tga(mapped, [](TgaFile &s) { s.descriptor = 0x10; s.data = {0xFF, 5}; }),
              2, 2, shown(pal, {5, 5, 5, 5})),
    };
    for (const ReaderVerdict &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(givesVerdict(row));
    }
}

// A window of 65536 pixels fits a 1, 2 or 4-bit line's 16-bit byte count,
// but not the byte-a-pixel lines the library is handed: refused, where it
// once loaded as a picture the library never wrote a pixel of. One pixel
// less is the widest that loads.
TEST(PcxWidestWindow, LoadsUpTo65535Pixels)
{
    std::vector<ReaderVerdict> rows;
    for (std::uint8_t bits : {1, 2, 4}) {
        PcxFile s;
        s.width = 65536;
        s.height = 2;
        s.bits = bits;
        s.headerPalette = {{0, 0, 0}, {255, 255, 255}};
        s.lines.assign(2, packedBits(std::vector<std::uint8_t>(65536, 1), bits));
        rows.push_back(refusedPcx("Pcx" + std::to_string(bits) + "BitWidth65536", PcxRefusal::pictureSize, makePcx(s)));
        s.width = 65535;
        s.lines.assign(2, packedBits(std::vector<std::uint8_t>(65535, 1), bits));
        rows.push_back(loads("Pcx" + std::to_string(bits) + "BitWidth65535", "pcx", makePcx(s), 65535, 2,
                             std::vector<Rgb>(2 * 65535, paletteThrough16({255, 255, 255}))));
    }
    for (const ReaderVerdict &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(givesVerdict(row));
    }
}

// The dialogue reads numbered .bmp frames only: a frame in any other format
// read is no frame, as the first frame or after BMP ones.
TEST(OtherFormatsInTheDialogue, AreNotFrames)
{
    TgaFile tgaPixel;
    tgaPixel.width = tgaPixel.height = 1;
    tgaPixel.data = {3, 2, 1};
    PngFile pngPixel;
    pngPixel.width = pngPixel.height = 1;
    pngPixel.samples = {1, 2, 3};
    GifFile gifPixel;
    gifPixel.width = gifPixel.height = 1;
    gifPixel.globalTable = {{1, 2, 3}, {4, 5, 6}};
    GifImage image;
    image.width = image.height = 1;
    image.indices = {0};
    gifPixel.images = {image};
    const std::pair<std::string, Bytes> others[] = {{"tga", makeTga(tgaPixel)},     {"pcx", makePcx24(1, 1, {{1, 2, 3}})},
                                                    {"png", makePng(pngPixel)},     {"lbm", onePixelPbm()},
                                                    {"ilbm", onePixelPbm()},        {"iff", onePixelPbm()},
                                                    {"gif", makeGif(gifPixel)}};
    for (const auto &[ext, file] : others) {
        SCOPED_TRACE(ext);
        TempDir first;
        writeFile(first / ("walk1." + ext), file);
        writeFile(first / ("walk01." + ext), file);
        RunResult r = runTool(first.path(), {}, "walk\n1\n");
        EXPECT_TRUE(printedThenPaused(r.out, intro + numberPrompt + notFound("walk01.bmp") + completed)) << r.out;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(listDir(first / "temp"), std::vector<std::string>{});

        TempDir after;
        writeFile(after / "walk1.bmp", bmp24(2, 2, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}));
        writeFile(after / ("walk2." + ext), file);
        r = runTool(after.path(), {}, "walk\n1\n");
        EXPECT_TRUE(printedThenPaused(r.out, intro + numberPrompt + notFound("walk02.bmp") + completed)) << r.out;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(listDir(after / "temp"), std::vector<std::string>{"walk_dec1.bmp"});
    }
}

} // namespace
