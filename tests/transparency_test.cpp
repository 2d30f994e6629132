// Transparent pixels: every source layout that carries alpha gives the
// library's mask colour, 255, 0, 255, where alpha is below half its full
// value, and the stored colour elsewhere. Alpha that is not declared is no
// alpha; so is alpha that is 0 everywhere where a writer may have declared
// a channel and never filled it (BMP, TGA, PCX), but not where transparency
// is always meant (PNG, and a TGA whose extension area says so). A table of
// fixtures, then the binary in both modes.
#include <gtest/gtest.h>

#include <functional>

#include <allegro.h>

#include "images.h"
#include "in_process.h"
#include "lbm_fixture.h"
#include "mask_colour.h"
#include "other_fixture.h"
#include "png_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

// The expected lists take this colour as it stands, without the rounding to the working depth that
// other colours go through.
const Rgb mask = {255, 0, 255};

// The picture of most rows, 4x2, top row first: pixels at alpha 0, 1, 127,
// 128, 254 and 255 of 255, an opaque magenta (the artist's own key) and a
// colour hidden under alpha 0.
const std::vector<Rgb> colour = {{200, 10, 30}, {10, 200, 30}, {30, 10, 200}, {250, 128, 3},
                                 {3, 250, 128}, {128, 3, 250}, {255, 0, 255}, {12, 200, 40}};
// The limit lies between 127 and 128: twice 127 is 254, below 255, and twice 128 is 256. The
// values 1 and 254 show that partial alpha goes to one side or the other and is not blended.
const std::vector<unsigned> alpha8 = {0, 1, 127, 128, 254, 255, 255, 0};
// The same steps at other alpha depths: which pixels are below half is the same.
const std::vector<unsigned> alpha16 = {0, 1, 32767, 32768, 65534, 65535, 65535, 0};
// Of 15, 7 is the last value below half and 8 the first above it.
const std::vector<unsigned> alpha4 = {0, 1, 7, 8, 14, 15, 15, 0};
// Of 3, the value 1 is below half and 2 is above, so neighbouring pixels share a value where the
// finer tables have two.
const std::vector<unsigned> alpha2 = {0, 1, 1, 2, 2, 3, 3, 0};
// A single bit leaves 0 as clear and 1 as opaque.
const std::vector<unsigned> alpha1 = {0, 0, 0, 1, 1, 1, 1, 0};
// One answer for all the alpha tables above: pixels 0, 1, 2 and 7 are clear. A change to one table
// has to keep to this list, or its rows expect the wrong pixels.
const std::vector<bool> clear = {true, true, true, false, false, false, false, true};
// Their product has to stay equal to the eight entries of the lists above, since pixels are found
// at y * width + x.
const int width = 4, height = 2;

// What the tool shows: the mask colour where clear, each colour through the working depth elsewhere.
std::vector<Rgb> shownWith(const std::vector<Rgb> &colours, const std::vector<bool> &transparent)
{
    std::vector<Rgb> out;
    // transparent needs a flag for each colour. The opaque magenta at index 6 goes through
    // through16 like other opaque colours, while a clear pixel gets mask directly.
    for (size_t i = 0; i < colours.size(); ++i)
        out.push_back(transparent[i] ? mask : through16(colours[i]));
    return out;
}
// What a picture shows when its alpha is absent or does not count: the colours under alpha 0 come
// to light too.
std::vector<Rgb> colourShown() { return shownWith(colour, std::vector<bool>(colour.size(), false)); }
std::vector<Rgb> maskedShown() { return shownWith(colour, clear); }

// A table row that expects the file to load with these pixels, top row first. The size defaults to
// the shared 4x2.
ReaderVerdict loads(std::string name, std::string ext, Bytes file, std::vector<Rgb> pixels, int w = width, int h = height)
{
    return loadedAs(std::move(name), std::move(ext), std::move(file), w, h, std::move(pixels));
}

// ---- PNG

PngFile rgbaPng(unsigned depth, const std::vector<unsigned> &alpha)
{
    PngFile s;
    s.width = width;
    s.height = height;
    s.colourType = 6;
    s.depth = static_cast<std::uint8_t>(depth);
    const unsigned scale = depth == 16 ? 257 : 1;
    for (size_t i = 0; i < colour.size(); ++i)
        for (unsigned v : {unsigned(colour[i].r) * scale, unsigned(colour[i].g) * scale, unsigned(colour[i].b) * scale, alpha[i]})
            s.samples.push_back(static_cast<std::uint16_t>(v));
    return s;
}

PngFile greyAlphaPng(unsigned depth, const std::vector<unsigned> &alpha)
{
    PngFile s = rgbaPng(depth, alpha);
    s.colourType = 4;
    s.samples.clear();
    const unsigned scale = depth == 16 ? 257 : 1;
    for (size_t i = 0; i < colour.size(); ++i)
        for (unsigned v : {unsigned(colour[i].g) * scale, alpha[i]})
            s.samples.push_back(static_cast<std::uint16_t>(v));
    return s;
}

std::vector<Rgb> greys()
{
    std::vector<Rgb> g;
    for (const Rgb &c : colour)
        g.push_back({c.g, c.g, c.g});
    return g;
}

// A palette picture of the colours, index i for pixel i, with entry i's alpha
// in tRNS; with a tRNS the add-on reads the palette at 8 bits.
PngFile palettePng(const std::vector<unsigned> &alpha)
{
    PngFile s;
    s.width = width;
    s.height = height;
    s.colourType = 3;
    s.depth = 4;
    s.palette = colour;
    for (size_t i = 0; i < colour.size(); ++i)
        s.samples.push_back(static_cast<std::uint16_t>(i));
    for (unsigned a : alpha)
        s.trns.push_back(static_cast<std::uint8_t>(a));
    return s;
}

Bytes be16s(std::initializer_list<unsigned> values)
{
    // A PNG colour key takes two bytes for each value, high byte first, whatever the depth: 5
    // becomes 00 05 and 0x1234 becomes 12 34.
    Bytes out;
    for (unsigned v : values)
        out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    return out;
}

void pngCases(std::vector<ReaderVerdict> &t)
{
    t.push_back(loads("PngRgba8", "png", makePng(rgbaPng(8, alpha8)), maskedShown()));
    PngFile adam7 = rgbaPng(8, alpha8);
    adam7.interlace = 1;
    t.push_back(loads("PngRgba8Adam7", "png", makePng(adam7), maskedShown()));
    t.push_back(loads("PngRgba16", "png", makePng(rgbaPng(16, alpha16)), maskedShown()));
    // An opaque row, and one whose only clear pixel is just below half, in
    // every bit but the top one like the opaque pixels around it.
    t.push_back(loads("PngRgba8OneClearPixelAmongOpaqueOnes", "png",
                      makePng(rgbaPng(8, {255, 255, 255, 255, 255, 127, 255, 255})),
                      shownWith(colour, {false, false, false, false, false, true, false, false})));
    t.push_back(loads("PngGreyAlpha8", "png", makePng(greyAlphaPng(8, alpha8)), shownWith(greys(), clear)));
    t.push_back(loads("PngGreyAlpha16", "png", makePng(greyAlphaPng(16, alpha16)), shownWith(greys(), clear)));

    t.push_back(loads("PngPaletteTrnsUsed", "png", makePng(palettePng(alpha8)), maskedShown()));
    // Entry 8 is transparent, and no pixel uses it.
    std::vector<unsigned> unusedClear(8, 255);
    unusedClear.push_back(0);
    PngFile unused = palettePng(unusedClear);
    unused.palette.push_back({1, 2, 3});
    t.push_back(loads("PngPaletteTrnsUnused", "png", makePng(unused), colourShown()));
    // A tRNS shorter than the palette: the entries past it are opaque.
    t.push_back(loads("PngPaletteTrnsShort", "png", makePng(palettePng({0, 1, 127})),
                      shownWith(colour, {true, true, true, false, false, false, false, false})));

    // A colour key: pixels of exactly that stored value. At 16 bits the low
    // byte counts, though the picture keeps only the high one.
    PngFile rgb;
    rgb.width = width;
    rgb.height = height;
    rgb.colourType = 2;
    rgb.depth = 8;
    const Rgb key = colour[7];
    const std::vector<Rgb> keyed = {key, key, key, {12, 200, 41}, {13, 200, 40}, colour[5], colour[6], key};
    for (const Rgb &c : keyed)
        rgb.samples.insert(rgb.samples.end(), {c.r, c.g, c.b});
    rgb.trns = be16s({key.r, key.g, key.b});
    t.push_back(loads("PngRgbColourKey", "png", makePng(rgb), shownWith(keyed, clear)));
    PngFile rgb16 = rgb;
    rgb16.depth = 16;
    rgb16.samples.clear();
    for (size_t i = 0; i < keyed.size(); ++i) {
        const unsigned low = i == 3 ? 1 : 0;  // only the low byte differs from the key
        const Rgb c = i == 3 ? key : keyed[i];
        rgb16.samples.insert(rgb16.samples.end(), {static_cast<std::uint16_t>(c.r << 8), static_cast<std::uint16_t>(c.g << 8),
                                                   static_cast<std::uint16_t>(c.b << 8 | low)});
    }
    rgb16.trns = be16s({unsigned(key.r) << 8, unsigned(key.g) << 8, unsigned(key.b) << 8});
    std::vector<Rgb> keyed16 = keyed;
    keyed16[3] = key;
    t.push_back(loads("PngRgb16ColourKeyToTheLowByte", "png", makePng(rgb16), shownWith(keyed16, clear)));
    PngFile noMatch = rgb;
    noMatch.trns = be16s({1, 2, 3});
    t.push_back(loads("PngRgbColourKeyMatchingNothing", "png", makePng(noMatch), shownWith(keyed, std::vector<bool>(8, false))));

    // Grey keys at 4 bits (stored 0..15, shown scaled to 0..255) and 16.
    PngFile grey4;
    grey4.width = width;
    grey4.height = height;
    grey4.colourType = 0;
    grey4.depth = 4;
    grey4.samples = {5, 5, 5, 6, 4, 15, 0, 5};
    grey4.trns = be16s({5});
    std::vector<Rgb> grey4Shown;
    for (std::uint16_t v : grey4.samples)
        grey4Shown.push_back({static_cast<std::uint8_t>(v * 17), static_cast<std::uint8_t>(v * 17), static_cast<std::uint8_t>(v * 17)});
    t.push_back(loads("PngGrey4ColourKey", "png", makePng(grey4), shownWith(grey4Shown, clear)));
    PngFile grey16 = grey4;
    grey16.depth = 16;
    grey16.samples = {0x1234, 0x1234, 0x1234, 0x1235, 0x1334, 0xFFFF, 0, 0x1234};
    grey16.trns = be16s({0x1234});
    std::vector<Rgb> grey16Shown;
    for (std::uint16_t v : grey16.samples)
        grey16Shown.push_back({static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 8)});
    t.push_back(loads("PngGrey16ColourKey", "png", makePng(grey16), shownWith(grey16Shown, clear)));

    // A PNG's transparency is always meant: a picture clear at every pixel
    // (the blank frame of a walk cycle) is the mask colour at every pixel,
    // whichever way the file makes it clear; so is one whose alpha never
    // reaches half (a soft shadow frame).
    const std::vector<Rgb> allMask(8, mask);
    const std::vector<unsigned> zeros(8, 0), soft = {1, 2, 64, 100, 126, 127, 127, 1};
    t.push_back(loads("PngRgbaZeroAlphaEverywhereIsClearEverywhere", "png", makePng(rgbaPng(8, zeros)), allMask));
    t.push_back(loads("PngRgba16AlphaBelow256EverywhereIsClearEverywhere", "png",
                      makePng(rgbaPng(16, {0, 1, 255, 200, 0, 0, 17, 255})), allMask));
    t.push_back(loads("PngGreyAlphaZeroAlphaEverywhereIsClearEverywhere", "png", makePng(greyAlphaPng(16, zeros)), allMask));
    t.push_back(loads("PngGreyAlpha8ZeroAlphaEverywhereIsClearEverywhere", "png", makePng(greyAlphaPng(8, zeros)), allMask));
    t.push_back(loads("PngPaletteTrnsZeroEverywhereIsClearEverywhere", "png", makePng(palettePng(zeros)), allMask));
    PngFile allKeyed = rgb;
    allKeyed.samples.clear();
    for (int i = 0; i < width * height; ++i)
        allKeyed.samples.insert(allKeyed.samples.end(), {key.r, key.g, key.b});
    t.push_back(loads("PngRgbColourKeyEverywhereIsClearEverywhere", "png", makePng(allKeyed), allMask));
    t.push_back(loads("PngRgbaSoftShadowIsClearEverywhere", "png", makePng(rgbaPng(8, soft)), allMask));
    t.push_back(loads("PngGreyAlphaSoftShadowIsClearEverywhere", "png", makePng(greyAlphaPng(8, soft)), allMask));
    PngFile softAdam7 = rgbaPng(8, soft);
    softAdam7.interlace = 1;
    t.push_back(loads("PngRgbaSoftShadowAdam7IsClearEverywhere", "png", makePng(softAdam7), allMask));

    // A BMP holding a PNG carries the PNG's transparency.
    BmpFile holding;
    holding.width = width;
    holding.height = height;
    holding.bitCount = 0;
    holding.compression = 5;
    holding.data = makePng(rgbaPng(8, alpha8));
    t.push_back(loads("BmpHoldingRgbaPng", "bmp", makeBmp(holding), maskedShown()));
    holding.data = makePng(rgbaPng(8, zeros));
    t.push_back(loads("BmpHoldingRgbaPngClearEverywhere", "bmp", makeBmp(holding), allMask));
}

// ---- TGA

// Stored pixels, bottom row first unless topDown, each as the bytes given for it.
Bytes tgaRows(const std::vector<Bytes> &pixels, bool topDown, bool rightToLeft)
{
    // pixels is listed top row first. Stored from the bottom, the data begins with pixel 4; with
    // the columns reversed as well, it begins with pixel 7.
    Bytes d;
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        for (int col = 0; col < width; ++col) {
            const int x = rightToLeft ? width - 1 - col : col;
            const Bytes &p = pixels[static_cast<size_t>(y * width + x)];
            d.insert(d.end(), p.begin(), p.end());
        }
    }
    return d;
}

std::vector<Bytes> tga32Pixels(const std::vector<Rgb> &colours, const std::vector<unsigned> &alpha)
{
    std::vector<Bytes> out;
    // The stored order is blue, green, red, alpha.
    for (size_t i = 0; i < colours.size(); ++i)
        out.push_back({colours[i].b, colours[i].g, colours[i].r, static_cast<std::uint8_t>(alpha[i])});
    return out;
}

// 5-5-5 colours (each 8-bit colour's top five bits) and the alpha bit on top.
std::vector<Bytes> tga16Pixels(const std::vector<unsigned> &alpha)
{
    std::vector<Bytes> out;
    for (size_t i = 0; i < colour.size(); ++i) {
        // The colour 200, 10, 30 gives 25, 1 and 3, so with alpha 0 the value is 0x6423, stored as
        // 23 64. Alpha has to be 0 or 1 here, since it fills the single top bit.
        const unsigned v = alpha[i] << 15 | (colour[i].r >> 3) << 10 | (colour[i].g >> 3) << 5 | colour[i].b >> 3;
        out.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    }
    return out;
}

std::vector<Rgb> fiveBitColours()
{
    std::vector<Rgb> out;
    // The library widens 5 bits to 8 by repeating the top bits.
    auto five = [](std::uint8_t c) { return static_cast<std::uint8_t>((c >> 3) << 3 | c >> 5); };
    // 200 comes back as 206 (200 with 6 in the low bits) and 10 as 8. The rows expect these values
    // and not the original colours.
    for (const Rgb &c : colour)
        out.push_back({five(c.r), five(c.g), five(c.b)});
    return out;
}

// RLE packets: a run for each stretch of equal pixels, raw packets between.
Bytes tgaRle(const Bytes &stored, size_t size)
{
    Bytes out;
    // size is the number of bytes in a pixel, and stored has to hold whole pixels. Rows are
    // unknown here, so a packet may run on from one row into the next.
    const size_t n = stored.size() / size;
    auto at = [&](size_t i) { return Bytes(stored.begin() + static_cast<long>(i * size), stored.begin() + static_cast<long>((i + 1) * size)); };
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        // The header keeps the count less one in seven bits, so a packet ends at 128 pixels.
        while (i + run < n && run < 128 && at(i + run) == at(i))
            ++run;
        if (run > 1) {
            // The top bit marks a run, followed by its one pixel: four equal pixels become 0x83
            // and that pixel.
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            const Bytes p = at(i);
            out.insert(out.end(), p.begin(), p.end());
            i += run;
            continue;
        }
        size_t raw = 1;
        // A raw packet stops before a pixel that equals the one after it, leaving the pair for a
        // run: A B C C gives a raw packet of two and a run of two. The shared colours have no
        // equal neighbours and become one raw packet of eight, with header 7.
        while (i + raw < n && raw < 128 && !(i + raw + 1 < n && at(i + raw + 1) == at(i + raw)))
            ++raw;
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        out.insert(out.end(), stored.begin() + static_cast<long>(i * size), stored.begin() + static_cast<long>((i + raw) * size));
        i += raw;
    }
    return out;
}

Bytes tgaFile(unsigned bits, std::uint8_t descriptor, const std::vector<Bytes> &pixels, bool rle = false,
              int attributesType = -1, std::uint16_t extensionSize = 495)
{
    TgaFile s;
    s.attributesType = attributesType;
    s.extensionSize = extensionSize;
    s.imageType = rle ? 10 : 2;
    s.width = width;
    s.height = height;
    s.bits = static_cast<std::uint8_t>(bits);
    s.descriptor = descriptor;
    s.data = tgaRows(pixels, descriptor & 0x20, descriptor & 0x10);
    if (rle)
        s.data = tgaRle(s.data, bits / 8);
    return makeTga(s);
}

void tgaCases(std::vector<ReaderVerdict> &t)
{
    const auto p32 = tga32Pixels(colour, alpha8);
    t.push_back(loads("Tga32Alpha8", "tga", tgaFile(32, 8, p32), maskedShown()));
    t.push_back(loads("Tga32Alpha8Rle", "tga", tgaFile(32, 8, p32, true), maskedShown()));
    t.push_back(loads("Tga32Alpha8TopDown", "tga", tgaFile(32, 0x28, p32), maskedShown()));
    t.push_back(loads("Tga32Alpha8RightToLeftRle", "tga", tgaFile(32, 0x18, p32, true), maskedShown()));
    // Runs of hidden colours under alpha 0, and of opaque ones.
    const std::vector<Rgb> runs = {colour[7], colour[7], colour[7], colour[7], colour[3], colour[3], colour[3], colour[3]};
    const std::vector<unsigned> runsAlpha = {0, 0, 0, 0, 200, 200, 200, 200};
    t.push_back(loads("Tga32Alpha8RleRuns", "tga", tgaFile(32, 8, tga32Pixels(runs, runsAlpha), true),
                      shownWith(runs, {true, true, true, true, false, false, false, false})));
    t.push_back(loads("Tga16Alpha1", "tga", tgaFile(16, 1, tga16Pixels(alpha1)), shownWith(fiveBitColours(), clear)));
    t.push_back(loads("Tga16Alpha1Rle", "tga", tgaFile(16, 1, tga16Pixels(alpha1), true), shownWith(fiveBitColours(), clear)));

    // No alpha: 0 everywhere, or none declared whatever the pixels hold.
    t.push_back(loads("Tga32ZeroAlphaEverywhere", "tga", tgaFile(32, 8, tga32Pixels(colour, std::vector<unsigned>(8, 0))),
                      colourShown()));
    t.push_back(loads("Tga32NoAlphaDeclared", "tga", tgaFile(32, 0, p32), colourShown()));
    t.push_back(loads("Tga16ZeroAlphaEverywhere", "tga", tgaFile(16, 1, tga16Pixels(std::vector<unsigned>(8, 0))),
                      shownWith(fiveBitColours(), std::vector<bool>(8, false))));
    t.push_back(loads("Tga16NoAlphaDeclared", "tga", tgaFile(16, 0, tga16Pixels(alpha1)),
                      shownWith(fiveBitColours(), std::vector<bool>(8, false))));

    // A soft shadow, every alpha 1 to 127: seen, and clear everywhere.
    const std::vector<Rgb> allMask(8, mask);
    const std::vector<unsigned> zeros(8, 0), soft = {1, 2, 64, 100, 126, 127, 127, 1};
    t.push_back(loads("Tga32SoftShadowIsClearEverywhere", "tga", tgaFile(32, 8, tga32Pixels(colour, soft)), allMask));
    t.push_back(loads("Tga32SoftShadowRleIsClearEverywhere", "tga", tgaFile(32, 8, tga32Pixels(colour, soft), true),
                      allMask));
    t.push_back(loads("Tga32SoftShadowRightToLeftRleIsClearEverywhere", "tga",
                      tgaFile(32, 0x18, tga32Pixels(colour, soft), true), allMask));

    // A version 2 extension area whose attributes type is 3 (alpha) or 4
    // (premultiplied alpha) says the alpha is meant: 0 everywhere is clear
    // everywhere. Any other type leaves it to the pixels, as without one:
    // 0 everywhere is no alpha, and alpha that is filled in is kept (writers
    // that fill it leave the type at 0 as often as not).
    const auto z32 = tga32Pixels(colour, zeros);
    for (const bool rle : {false, true}) {
        const std::string how = rle ? "Rle" : "";
        t.push_back(loads("Tga32" + how + "ZeroAlphaStatedAlphaIsClearEverywhere", "tga", tgaFile(32, 8, z32, rle, 3),
                          allMask));
        t.push_back(loads("Tga32" + how + "ZeroAlphaStatedPremultipliedIsClearEverywhere", "tga",
                          tgaFile(32, 8, z32, rle, 4), allMask));
        t.push_back(loads("Tga16" + how + "ZeroAlphaStatedAlphaIsClearEverywhere", "tga",
                          tgaFile(16, 1, tga16Pixels(std::vector<unsigned>(8, 0)), rle, 3), allMask));
        for (const int type : {0, 1, 2})
            t.push_back(loads("Tga32" + how + "ZeroAlphaStatedType" + std::to_string(type) + "IsOpaque", "tga",
                              tgaFile(32, 8, z32, rle, type), colourShown()));
    }
    t.push_back(loads("Tga32ZeroAlphaRightToLeftRleStatedAlphaIsClearEverywhere", "tga", tgaFile(32, 0x18, z32, true, 3),
                      allMask));
    t.push_back(loads("Tga32AlphaStatedType0IsKept", "tga", tgaFile(32, 8, p32, true, 0), maskedShown()));
    t.push_back(loads("Tga32AlphaStatedAlphaIsKept", "tga", tgaFile(32, 8, p32, true, 3), maskedShown()));
    // Type 3 stated for pixels that declare no alpha bits changes nothing.
    t.push_back(loads("Tga32NoAlphaDeclaredStatedAlphaIsOpaque", "tga", tgaFile(32, 0, p32, false, 3), colourShown()));
    // An extension area too short to hold the attributes type (a version 1
    // writer's) says nothing.
    t.push_back(loads("Tga32ZeroAlphaShortExtensionAreaIsOpaque", "tga", tgaFile(32, 8, z32, false, 3, 494),
                      colourShown()));
}

// ---- BMP

struct AlphaShape {
    std::string name;
    unsigned bits;
    // Each mask has to be one unbroken stretch of set bits, because bitFields works with its
    // lowest position and its width alone.
    std::uint32_t r, g, b, a;
    std::uint32_t headerSize;
    // 3 means bit fields; 6 means bit fields with an alpha mask among those that follow a 40-byte
    // header.
    std::uint32_t compression;
};

std::uint32_t shiftOf(std::uint32_t m)
{
    // The position of the lowest set bit: 0x7C00 gives 10. A zero mask gives 0, and without the
    // test of m the loop would not end for it.
    std::uint32_t s = 0;
    while (m && !(m >> s & 1))
        ++s;
    return s;
}

// The colours at the masks' widths, each channel the colour's top bits, with
// the alpha values given; and those colours as the masks' scaling shows them.
std::pair<BmpFile, std::vector<Rgb>> bitFields(const AlphaShape &sh, const std::vector<unsigned> &alpha, bool topDown = false)
{
    std::vector<std::uint64_t> values;
    std::vector<Rgb> shown;
    auto bitsOf = [](std::uint32_t m) {
        unsigned n = 0;
        for (std::uint32_t v = m >> shiftOf(m); v; v >>= 1)
            ++n;
        return n;
    };
    // The colour's top bits for a narrower channel, the colour shifted up for a wider one.
    auto top = [&](std::uint8_t c, std::uint32_t m) {
        const unsigned bits = bitsOf(m);
        return bits >= 8 ? std::uint32_t(c) << (bits - 8) : std::uint32_t(c) >> (8 - bits);
    };
    auto back = [&](std::uint32_t v, std::uint32_t m) {
        const std::uint32_t max = m >> shiftOf(m);
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    };
    for (size_t i = 0; i < colour.size(); ++i) {
        const std::uint32_t r = top(colour[i].r, sh.r), g = top(colour[i].g, sh.g), b = top(colour[i].b, sh.b);
        values.push_back(std::uint64_t(r) << shiftOf(sh.r) | g << shiftOf(sh.g) | b << shiftOf(sh.b) |
                         std::uint64_t(alpha[i]) << shiftOf(sh.a));
        shown.push_back({back(r, sh.r), back(g, sh.g), back(b, sh.b)});
    }
    if (topDown)
        values = {values[4], values[5], values[6], values[7], values[0], values[1], values[2], values[3]};
    BmpFile s;
    s.headerSize = sh.headerSize;
    s.width = width;
    s.height = topDown ? -height : height;
    s.bitCount = static_cast<std::uint16_t>(sh.bits);
    s.compression = sh.compression;
    s.masks = {sh.r, sh.g, sh.b, sh.a};
    s.data = rowsOf(width, height, sh.bits, values);
    return {s, shown};
}

void bmpCases(std::vector<ReaderVerdict> &t)
{
    const std::vector<std::pair<AlphaShape, const std::vector<unsigned> *>> shapes = {
        {{"BmpA8R8G8B8V5", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 124, 3}, &alpha8},
        {{"BmpA8R8G8B8V4", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 108, 3}, &alpha8},
        {{"BmpA8R8G8B8In56ByteHeader", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 56, 3}, &alpha8},
        {{"BmpA8R8G8B8AlphaBitfields", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 40, 6}, &alpha8},
        {{"BmpR8G8B8A8V5", 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, 124, 3}, &alpha8},
        {{"BmpA2R10G10B10V5", 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 124, 3}, &alpha2},
        {{"BmpA1R5G5B5V5", 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 124, 3}, &alpha1},
        {{"BmpA1R5G5B5AlphaBitfields", 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 40, 6}, &alpha1},
        {{"BmpA4R4G4B4V5", 16, 0xF00, 0xF0, 0xF, 0xF000, 124, 3}, &alpha4},
        {{"BmpA4R4G4B4AlphaBitfields", 16, 0xF00, 0xF0, 0xF, 0xF000, 40, 6}, &alpha4},
    };
    for (const auto &[sh, alpha] : shapes) {
        const auto [picture, shown] = bitFields(sh, *alpha);
        t.push_back(loads(sh.name, "bmp", makeBmp(picture), shownWith(shown, clear)));
    }
    const AlphaShape argb = shapes[0].first;
    const auto [topDown, topDownShown] = bitFields(argb, alpha8, true);
    t.push_back(loads("BmpA8R8G8B8V5TopDown", "bmp", makeBmp(topDown), shownWith(topDownShown, clear)));

    // No alpha: 0 everywhere, or no alpha mask whatever the pixels hold.
    const auto [zero, zeroShown] = bitFields(argb, std::vector<unsigned>(8, 0));
    t.push_back(loads("BmpA8R8G8B8V5ZeroAlphaEverywhere", "bmp", makeBmp(zero), shownWith(zeroShown, std::vector<bool>(8, false))));
    const auto [withAlpha, plainShown] = bitFields(argb, alpha8);
    const std::vector<Rgb> noneClear = shownWith(plainShown, std::vector<bool>(8, false));
    const std::vector<std::pair<std::string, std::function<void(BmpFile &)>>> undeclared = {
        {"Bmp32WithoutMasksFourthByteSet", [](BmpFile &b) { b.compression = 0; b.headerSize = 40; b.masks.clear(); }},
        {"Bmp32V5UncompressedAlphaMaskUnused", [](BmpFile &b) { b.compression = 0; }},
        {"BmpBitfieldsThreeMasksFourthByteSet", [](BmpFile &b) { b.headerSize = 40; b.masks.pop_back(); }},
        {"BmpBitfieldsIn52ByteHeaderFourthByteSet", [](BmpFile &b) { b.headerSize = 52; }},
        {"BmpBitfieldsZeroAlphaMask", [](BmpFile &b) { b.masks.back() = 0; }},
    };
    for (const auto &[name, change] : undeclared) {
        BmpFile b = withAlpha;
        change(b);
        t.push_back(loads(name, "bmp", makeBmp(b), noneClear));
    }

    // A soft shadow, every alpha above 0 and below half: seen, and clear everywhere.
    const std::vector<Rgb> allMask(8, mask);
    t.push_back(loads("BmpA8R8G8B8V5SoftShadowIsClearEverywhere", "bmp",
                      makeBmp(bitFields(argb, {1, 2, 64, 100, 126, 127, 127, 1}).first), allMask));
    t.push_back(loads("BmpA4R4G4B4V5SoftShadowIsClearEverywhere", "bmp",
                      makeBmp(bitFields(shapes[8].first, {1, 2, 3, 4, 5, 6, 7, 1}).first), allMask));
    t.push_back(loads("BmpA2R10G10B10V5SoftShadowIsClearEverywhere", "bmp",
                      makeBmp(bitFields(shapes[5].first, std::vector<unsigned>(8, 1)).first), allMask));
}

// ---- PCX

Bytes pcxRgba(const std::vector<unsigned> &alpha, std::uint8_t encoding, int bytesPerLine = -1)
{
    PcxFile s;
    s.width = width;
    s.height = height;
    s.planes = 4;
    s.encoding = encoding;
    s.bytesPerLine = bytesPerLine;
    for (int y = 0; y < height; ++y) {
        Bytes r, g, b, a;
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y * width + x);
            r.push_back(colour[i].r);
            g.push_back(colour[i].g);
            b.push_back(colour[i].b);
            a.push_back(static_cast<std::uint8_t>(alpha[i]));
        }
        s.lines.insert(s.lines.end(), {r, g, b, a});
    }
    return makePcx(s);
}

void pcxCases(std::vector<ReaderVerdict> &t)
{
    t.push_back(loads("Pcx32Rle", "pcx", pcxRgba(alpha8, 1), maskedShown()));
    t.push_back(loads("Pcx32Uncompressed", "pcx", pcxRgba(alpha8, 0), maskedShown()));
    // Padded lines: the alpha plane starts three whole lines into the row.
    t.push_back(loads("Pcx32RlePaddedLines", "pcx", pcxRgba(alpha8, 1, width + 2), maskedShown()));
    t.push_back(loads("Pcx32ZeroAlphaEverywhere", "pcx", pcxRgba(std::vector<unsigned>(8, 0), 1), colourShown()));
    t.push_back(loads("Pcx32SoftShadowIsClearEverywhere", "pcx", pcxRgba({1, 2, 64, 100, 126, 127, 127, 1}, 1),
                      std::vector<Rgb>(8, mask)));
}

// ---- LBM

// The colours as an 8-plane ILBM's map, index i for pixel i, with masking
// 1 (a mask plane: bit 0 where clear) or 2 (a transparent colour).
LbmFile ilbmOfColours(std::uint8_t masking, std::uint8_t compression)
{
    LbmFile s;
    s.width = width;
    s.height = height;
    s.planes = 8;
    s.masking = masking;
    s.compression = compression;
    s.cmap = colour;
    std::vector<std::uint8_t> indices, mask;
    for (size_t i = 0; i < colour.size(); ++i) {
        indices.push_back(static_cast<std::uint8_t>(i));
        mask.push_back(clear[i] ? 0 : 1);
    }
    s.rows = ilbmRows(indices, width, height, 8, masking == 1 ? mask : std::vector<std::uint8_t>{});
    return s;
}

// Map colours reach the working depth through 6 bits a channel.
std::vector<Rgb> mapShown(const std::vector<Rgb> &colours, const std::vector<bool> &transparent)
{
    // Differs from shownWith in the rounding of the opaque colours. It fits rows whose pixels are
    // plain map indices; the hold-and-modify and 24-plane rows below use shownWith.
    std::vector<Rgb> out;
    for (size_t i = 0; i < colours.size(); ++i)
        out.push_back(transparent[i] ? mask : paletteThrough16(colours[i]));
    return out;
}

void lbmCases(std::vector<ReaderVerdict> &t)
{
    const std::vector<bool> none(8, false);
    t.push_back(loads("LbmMaskPlane", "lbm", makeLbm(ilbmOfColours(1, 0)), mapShown(colour, clear)));
    t.push_back(loads("LbmMaskPlaneByteRun1", "ilbm", makeLbm(ilbmOfColours(1, 1)), mapShown(colour, clear)));
    LbmFile zeroMask = ilbmOfColours(1, 0);
    zeroMask.rows = ilbmRows(std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}, width, height, 8, std::vector<std::uint8_t>(8, 0));
    // Transparency in an LBM is always meant: a mask of 0 everywhere clears every pixel.
    t.push_back(loads("LbmMaskPlaneZeroEverywhere", "lbm", makeLbm(zeroMask), mapShown(colour, std::vector<bool>(8, true))));
    // Lasso masking (3) draws no pixel transparent.
    t.push_back(loads("LbmLasso", "lbm", makeLbm(ilbmOfColours(3, 1)), mapShown(colour, none)));

    // The transparent colour: index 7, the hidden colour, here also at 0, 1 and 2.
    LbmFile keyed = ilbmOfColours(2, 1);
    keyed.transparentColour = 7;
    const std::vector<std::uint8_t> keyedIndices = {7, 7, 7, 3, 4, 5, 6, 7};
    keyed.rows = ilbmRows(keyedIndices, width, height, 8);
    const std::vector<Rgb> keyedColours = {colour[7], colour[7], colour[7], colour[3], colour[4], colour[5], colour[6], colour[7]};
    t.push_back(loads("LbmTransparentColour", "lbm", makeLbm(keyed), mapShown(keyedColours, clear)));
    LbmFile unused = keyed;
    unused.transparentColour = 200;
    t.push_back(loads("LbmTransparentColourUnused", "lbm", makeLbm(unused), mapShown(keyedColours, none)));
    LbmFile pbm = keyed;
    pbm.pbm = true;
    pbm.rows = pbmRows(keyedIndices, width, height, width);
    t.push_back(loads("LbmPbmTransparentColour", "lbm", makeLbm(pbm), mapShown(keyedColours, clear)));
    // Hold-and-modify: pixels of that stored value, control bits and all
    // (0x15 sets blue's top four bits to 5; 0x01 takes map colour 1).
    LbmFile ham = ilbmOfColours(2, 0);
    ham.planes = 6;
    ham.camg = 0x800;
    ham.transparentColour = 1;
    ham.rows = ilbmRows(std::vector<std::uint8_t>{1, 1, 1, 0, 0, 0x15, 0, 1}, width, height, 6);
    const Rgb first = colour[0], second = colour[1], blue = {first.r, first.g, static_cast<std::uint8_t>(0x50 | (first.b & 0x0F))};
    t.push_back(loads("LbmHoldAndModifyTransparentColour", "lbm", makeLbm(ham),
                      shownWith({second, second, second, first, first, blue, first, second}, clear)));
    LbmFile deep = ilbmOfColours(2, 0);
    deep.planes = 24;
    deep.transparentColour = 0;
    deep.rows = ilbmRows(deepValues({colour[0], {0, 0, 0}, colour[2], colour[3], colour[4], colour[5], colour[6], colour[7]}),
                         width, height, 24);
    t.push_back(loads("LbmDeepTransparentColourNotRead", "lbm", makeLbm(deep),
                      shownWith({colour[0], {0, 0, 0}, colour[2], colour[3], colour[4], colour[5], colour[6], colour[7]}, none)));
}

std::vector<ReaderVerdict> cases()
{
    // Names have to be unique across the groups, because gtest builds test names from them and
    // row() returns the first match.
    std::vector<ReaderVerdict> t;
    pngCases(t);
    tgaCases(t);
    bmpCases(t);
    pcxCases(t);
    lbmCases(t);
    return t;
}

READER_TABLE(Transparent, GivesTheMaskColourWhereAlphaIsBelowHalf, cases());

// The PNG decoder's one walk from 32 bits to the working depth gives
// every opaque pixel the library's own blit's colour, byte for byte: every
// value of every channel, each at its own place in the pixel, beside
// clear pixels of every colour.
TEST(DecodedAlpha, ConvertsAsTheLibrarysBlitDoes)
{
    SKIP_ON_WINDOWS("in-process: the library of the Linux build");
    startLibraryForTests();
    BITMAP *picture = create_bitmap_ex(32, 256, 4);
    ASSERT_NE(picture, nullptr);
    for (int x = 0; x < 256; ++x) {
        putpixel(picture, x, 0, makeacol32(x, 255 - x, x ^ 0x5A, 255));
        putpixel(picture, x, 1, makeacol32(x ^ 0x33, x, 255 - x, 128 + x / 2));
        putpixel(picture, x, 2, makeacol32(255 - x, x ^ 0xC3, x, 255 - x / 2));
        putpixel(picture, x, 3, makeacol32(x, x, x, x / 2));  // clear
    }
    BITMAP *blitted = create_bitmap_ex(16, 256, 4);
    ASSERT_NE(blitted, nullptr);
    blit(picture, blitted, 0, 0, 0, 0, 256, 4);
    BITMAP *converted = alphaToMaskColour(picture);
    ASSERT_NE(converted, nullptr);
    ASSERT_EQ(bitmap_color_depth(converted), 16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(getpixel(converted, x, y), y == 3 ? MASK_COLOR_16 : getpixel(blitted, x, y)) << x << "," << y;
    destroy_bitmap(blitted);
    destroy_bitmap(converted);
}

// At any other working depth but 32 (where the picture stays as decoded),
// the library's blit and then the mask colour.
TEST(DecodedAlpha, GivesTheMaskColourAtOtherDepths)
{
    SKIP_ON_WINDOWS("in-process: the library of the Linux build");
    startLibraryForTests();
    for (const int depth : {15, 24}) {
        SCOPED_TRACE(depth);
        BITMAP *picture = create_bitmap_ex(32, 4, 1);
        ASSERT_NE(picture, nullptr);
        const int alphas[4] = {0, 127, 128, 255};
        for (int x = 0; x < 4; ++x)
            putpixel(picture, x, 0, makeacol32(200, 10 * x, 30, alphas[x]));
        set_color_depth(depth);
        BITMAP *converted = alphaToMaskColour(picture);
        useWorkingDepth();
        ASSERT_NE(converted, nullptr);
        ASSERT_EQ(bitmap_color_depth(converted), depth);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(getpixel(converted, x, 0),
                      x < 2 ? bitmap_mask_color(converted) : makecol_depth(depth, 200, 10 * x, 30)) << x;
        destroy_bitmap(converted);
    }
}

ReaderVerdict row(const std::string &name)
{
    // The table is built anew for each call, so the row is returned as a copy.
    for (const ReaderVerdict &r : cases())
        if (r.name == name)
            return r;
    // A misspelt name stops the test here instead of running it with an empty file.
    throw std::runtime_error("no row " + name);
}

TEST(TransparentSprites, ConvertInAList)
{
    TempDir dir;
    // One or more files of each format except LBM, and one whose alpha is not declared, so the
    // rules hold side by side within a single run.
    const std::vector<std::string> names = {"PngRgba8", "PngPaletteTrnsUsed", "Tga32Alpha8Rle", "BmpA8R8G8B8V5", "Pcx32Rle",
                                            "Tga32NoAlphaDeclared"};
    // The folder comes first, and the names that follow count from it.
    std::vector<std::string> args = {"src/"};
    for (const std::string &n : names) {
        const ReaderVerdict r = row(n);
        writeFile(dir / ("src/" + n + "." + r.ext), r.file);
        args.push_back(n + "." + r.ext);
    }
    // The input is empty: with arguments the tool has to finish without a question and without
    // printing anything.
    const RunResult run = runTool(dir.path(), args, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    for (const std::string &n : names) {
        const ReaderVerdict r = row(n);
        // The output keeps the whole source name and adds to it, as in temp/PngRgba8.png.bmp.
        EXPECT_TRUE(outputIs(dir / ("temp/" + n + "." + r.ext + ".bmp"), r.width, r.height, r.pixels)) << n;
    }
}

TEST(TransparentSprites, ConvertInASequenceAndAreAskedAboutOnTheNextRun)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", row("BmpA8R8G8B8V5").file);
    writeFile(dir / "walk2.bmp", row("BmpHoldingRgbaPng").file);
    // The third name has a padded number. The run has to find it after walk2, then look for
    // walk04, while the output numbers stay without padding.
    writeFile(dir / "walk03.bmp", row("BmpA1R5G5B5V5").file);
    const std::string dialogue = intro + numberPrompt;
    RunResult r = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_EQ(r.status, 0);
    // The missing fourth file is how a sequence ends, so the message belongs to a successful run
    // with status 0.
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("walk04.bmp") + completed));
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec1.bmp", width, height, row("BmpA8R8G8B8V5").pixels));
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec2.bmp", width, height, row("BmpHoldingRgbaPng").pixels));
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec3.bmp", width, height, row("BmpA1R5G5B5V5").pixels));

    // The outputs load as pictures: each is asked about before it is replaced.
    r = runTool(dir.path(), {}, "walk\n1\n1\n1\n1\n");
    EXPECT_EQ(r.status, 0);
    // The first 1 typed is the starting number, and the other three answer one warning each. The
    // warnings come in the order of the pictures, ahead of the message that ends the sequence.
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + warning("temp/walk_dec1.bmp") + warning("temp/walk_dec2.bmp") +
                                             warning("temp/walk_dec3.bmp") + notFound("walk04.bmp") + completed));
    // The replaced output has to equal the one from the first run.
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec3.bmp", width, height, row("BmpA1R5G5B5V5").pixels));
}

} // namespace
