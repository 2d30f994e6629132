// PNG sources: a table of fixtures with their verdicts (every colour type and
// bit depth, interlaced or not, then each header fault), BMPs that hold a
// PNG, then the binary converting them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <zlib.h>

#include "bmp_png.h"
#include "in_process.h"
#include "png_fixture.h"
#include "png_reader.h"
#include "reader_limits.h"
#include "texts.h"
#include "tool_run.h"

namespace {

// These words start row names such as "Grey16Adam7". The default branch takes every type without a
// case of its own, so type 6 is "Rgba" and an unknown type would be too; the rows for unknown
// colour types build their names from the number instead.
std::string typeName(std::uint8_t colourType)
{
    switch (colourType) {
    case 0:
        return "Grey";
    case 2:
        return "Rgb";
    case 3:
        return "Palette";
    case 4:
        return "GreyAlpha";
    default:
        return "Rgba";
    }
}

// Samples spread over the whole range of the depth, both ends included.
std::vector<std::uint16_t> samplesFor(std::uint32_t width, std::uint32_t height, std::uint8_t colourType, unsigned depth)
{
    // For depth 16 this is 65535 and for depth 1 it is 1. The shift is done in 32 bits, so depth
    // must stay below 32; claiming() sees to it that an absurd depth never gets here.
    const std::uint32_t top = (1u << depth) - 1;
    std::vector<std::uint16_t> out;
    const std::uint32_t count = width * height * pngChannels(colourType);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Multiplying wraps modulo 2^32 and scatters neighbouring values, yet gives the same
        // samples on every run. At depth 8, i = 1 gives 2654435761 >> 9 = 5184444, and that modulo
        // 256 is 188. Positions 0, 11, 22 and so on are forced to 0, and 5, 16, 27 and so on to
        // the highest sample, so both ends occur however small the depth is.
        std::uint32_t v = (i * 2654435761u) >> 9;
        if (i % 11 == 0)
            v = 0;
        else if (i % 11 == 5)
            v = top;
        out.push_back(static_cast<std::uint16_t>(v % (top + 1)));
    }
    return out;
}

// Each channel wraps at 256: entry 0 is {7, 255, 3}, entry 1 is {60, 226, 104}, and the green of
// entry 9 is 255 - 261, stored as 250. Red steps by an odd number, so no two of 256 entries are
// equal. More than 256 entries may be asked for, to build a palette that is too long.
std::vector<Rgb> paletteOf(unsigned entries)
{
    std::vector<Rgb> p;
    for (unsigned i = 0; i < entries; ++i)
        p.push_back({static_cast<std::uint8_t>(i * 53 + 7), static_cast<std::uint8_t>(255 - i * 29), static_cast<std::uint8_t>(i * 101 + 3)});
    return p;
}

// A sample as the add-on hands it on at 8 bits: 16-bit samples lose their low
// byte, grey below 8 bits is scaled up to the full range.
std::uint8_t to8(unsigned v, unsigned depth)
{
    // 0x12FF becomes 0x12: the low byte is cut off, not rounded.
    if (depth == 16)
        return static_cast<std::uint8_t>(v >> 8);
    // The highest sample must reach 255, so this scales instead of shifting: at depth 4 a 7
    // becomes 7 * 255 / 15 = 119, at depth 2 a 1 becomes 85, at depth 1 a 1 becomes 255.
    if (depth < 8)
        return static_cast<std::uint8_t>(v * 255 / ((1u << depth) - 1));
    return static_cast<std::uint8_t>(v);
}

// Each pixel's alpha as the add-on hands it on at 8 bits: the alpha sample,
// a palette entry's tRNS (255 past it), or 0 for a grey or RGB picture's
// pixels of exactly its tRNS colour key; 255 without any.
std::vector<unsigned> pngAlpha(const PngFile &s)
{
    // The order of the branches below matters: a picture with an alpha channel never looks at its
    // tRNS, and a grey or RGB one uses it only when it has exactly two bytes per channel. A tRNS
    // of any other length counts as absent.
    const unsigned n = pngChannels(s.colourType);
    std::vector<unsigned> out;
    for (std::size_t p = 0; p < std::size_t(s.width) * s.height; ++p) {
        const std::uint16_t *v = s.samples.data() + p * n;
        unsigned a = 255;
        if (s.colourType == 4 || s.colourType == 6) {
            a = to8(v[n - 1], s.depth);
        } else if (s.colourType == 3) {
            // A tRNS may be shorter than the palette. With {255, 0, 128} and four entries, index 3
            // lies past its end and stays at 255.
            if (v[0] < s.trns.size())
                a = s.trns[v[0]];
        } else if (s.trns.size() == 2 * n) {
            // Every channel has to match, and the comparison is made on the samples as stored,
            // before to8: two 16-bit samples that differ only in the low byte look the same at 8
            // bits, but only one of them is the key. The key's values are big-endian, two bytes
            // each, even for 8-bit pictures.
            bool key = true;
            for (unsigned i = 0; i < n; ++i)
                key = key && v[i] == (s.trns[2 * i] << 8 | s.trns[2 * i + 1]);
            if (key)
                a = 0;
        }
        out.push_back(a);
    }
    return out;
}

// What the tool's working depth shows of each pixel: the mask colour where
// alpha is below half (a PNG's alpha is always meant, even at 0 everywhere).
std::vector<Rgb> pngShown(const PngFile &s)
{
    const unsigned n = pngChannels(s.colourType);
    std::vector<Rgb> out;
    for (std::size_t p = 0; p < std::size_t(s.width) * s.height; ++p) {
        const std::uint16_t *v = s.samples.data() + p * n;
        if (s.colourType == 3) {
            // An index past the palette is no error here; the pixel is expected as a default Rgb,
            // which the row PaletteShorterThanIndicesIsBlack calls black.
            const Rgb c = v[0] < s.palette.size() ? s.palette[v[0]] : Rgb{};
            // With a tRNS the add-on reads the palette at 8 bits, else at 6.
            out.push_back(s.trns.empty() ? paletteThrough16(c) : through16(c));
        } else if (s.colourType == 0 || s.colourType == 4) {
            const std::uint8_t g = to8(v[0], s.depth);
            out.push_back(through16({g, g, g}));
        } else {
            out.push_back(through16({to8(v[0], s.depth), to8(v[1], s.depth), to8(v[2], s.depth)}));
        }
    }
    // Alpha is applied last, over colours already reduced to the working depth, so the mask colour
    // replaces them whole. An alpha of 127 gives {255, 0, 255}, while 128 keeps the pixel's own
    // colour.
    const std::vector<unsigned> alpha = pngAlpha(s);
    for (std::size_t p = 0; p < out.size(); ++p)
        if (alpha[p] < 128)
            out[p] = {255, 0, 255};
    return out;
}

// The PNG reader's verdict on file, its copy in copy.
PngRefusal readPng(const Bytes &file, Bytes &copy)
{
    // readFile wants somewhere to put its findings on transparency. The callers of this helper
    // judge the verdict and the copied bytes, so it is dropped here.
    Transparency transparent;
    return readFile<parsePng, copyPng>(file, copy, transparent);
}

// The sound picture that most rows start from. At the default width of 7, rows below 8 bits do not
// end on a byte boundary: 7 pixels take 7, 14 or 28 bits. The palette gets as many entries as the
// depth has indices, 4 at depth 2, so no index is out of range until a row shortens it.
PngFile picture(std::uint8_t colourType, std::uint8_t depth, bool adam7, std::uint32_t width = 7, std::uint32_t height = 6)
{
    PngFile s;
    s.width = width;
    s.height = height;
    s.colourType = colourType;
    s.depth = depth;
    s.interlace = adam7 ? 1 : 0;
    s.samples = samplesFor(width, height, colourType, depth);
    if (colourType == 3)
        s.palette = paletteOf(1u << depth);
    return s;
}

// The picture is taken by value, so a row can alter a shared one such as plain without touching
// the rows after it. Nothing is worked out again after the change: a new width or depth leaves the
// samples as they were, and a stream built inside the change reflects only the fields set before
// it.
PngFile changed(PngFile s, const std::function<void(PngFile &)> &change)
{
    change(s);
    return s;
}

// The expected pixels come from the same description as the file. A fault that pngShown does not
// model needs the overload below, with the two given apart.
ReaderVerdict loads(const std::string &name, const PngFile &s, const std::string &ext = "png")
{
    return loadedAs(name, ext, makePng(s), static_cast<int>(s.width), static_cast<int>(s.height), pngShown(s));
}
// Here s describes the picture that must come out and file holds the bytes that go in. Use it when
// the file has something the reader should ignore, or bytes patched after makePng.
ReaderVerdict loads(const std::string &name, const PngFile &s, Bytes file)
{
    return loadedAs(name, "png", std::move(file), static_cast<int>(s.width), static_cast<int>(s.height), pngShown(s));
}
// The row carries the reader and the reason it must give, not just the fact that nothing loads:
// many faults end alike for the user, and only the reason shows that the intended rule caught the
// file.
ReaderVerdict refused(std::string name, PngRefusal reason, Bytes file)
{
    return refusedFor(std::move(name), "png", std::move(file), (readFile<parsePng, copyPng>), reason);
}
ReaderVerdict refused(std::string name, PngRefusal reason, const PngFile &s)
{
    return refused(std::move(name), reason, makePng(s));
}

// PNG stores its numbers with the high byte first: 20000, which is 0x4E20, becomes 00 00 4E 20.
Bytes be32(std::uint32_t x)
{
    return {static_cast<std::uint8_t>(x >> 24), static_cast<std::uint8_t>(x >> 16), static_cast<std::uint8_t>(x >> 8),
            static_cast<std::uint8_t>(x)};
}

// A file whose IHDR says other sizes than its image data (which is one row
// of one pixel): only the header is judged here.
PngFile claiming(std::uint8_t colourType, std::uint8_t depth, std::uint32_t width, std::uint32_t height)
{
    // Palette pictures, and types the rules do not know, get a palette.
    const bool withoutPalette = colourType == 0 || colourType == 2 || colourType == 4 || colourType == 6;
    // Built as one sound 8-bit pixel first, with the claimed fields written over it afterwards.
    // Passing them to picture() would make samplesFor fill billions of samples, or shift by a
    // depth such as 32, which is undefined.
    PngFile s = picture(withoutPalette ? colourType : 3, 8, false, 1, 1);
    s.colourType = colourType;
    s.depth = depth;
    s.width = width;
    s.height = height;
    // Nine zero bytes are a filter byte and eight more, enough for one RGBA pixel at 16 bits. With
    // the stream set here, the samples need not match the claimed size.
    s.stream = zlibOf(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0});
    return s;
}

// A whole picture of samples 0, image data and all, wider than libpng's
// own limit: only that limit refuses it.
PngFile tooWideForLibpng()
{
    // One pixel more than the width that WidthAtLibpngLimit loads. At 1 bit a row takes only
    // 125001 bytes and its filter byte, and the pixel count is far below the one
    // PixelsJustOverLimit needs, so no other size rule gets in the way. The samples stay empty,
    // which stands for zeros.
    PngFile s;
    s.width = 1000001;
    s.height = 1;
    s.colourType = 0;
    s.depth = 1;
    return s;
}

// Image data past the first 1 MiB chunk of the copy: 700 x 600 RGB
// pixels stored uncompressed take 1.26 MB of it, in IDAT chunks of
// idatSize bytes (0: one chunk), with bytes after the end of the stream.
PngFile overOneMiB(std::size_t idatSize)
{
    // A row is 1 + 700 * 3 = 2101 bytes, so 600 rows make 1260600, against 1048576 for 1 MiB.
    // Level 0 keeps zlib from shrinking that below the limit.
    PngFile s = picture(2, 8, false, 700, 600);
    s.stream = zlibOf(pngRows(s), 0);
    // The copy test takes exactly these five bytes off the end of s.stream to get what the copy
    // should hold, so a change in their number must be made there as well.
    s.stream.insert(s.stream.end(), {0, 0, 0, 0, 9});
    s.idatSize = idatSize;
    return s;
}

struct Depths {
    std::uint8_t colourType;
    std::vector<std::uint8_t> depths;
};
// These fifteen pairs are the ones expected to load, each plain and interlaced, which makes thirty
// rows. headerFaultRows lists pairs outside this table, so the two must not overlap.
const std::vector<Depths> allowed = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};

// Every colour type, bit depth and interlace, and names in any case, byte for byte.
void layoutRows(std::vector<ReaderVerdict> &t)
{
    const PngFile plain = picture(2, 8, false);
    for (const Depths &d : allowed)
        for (std::uint8_t depth : d.depths)
            for (bool adam7 : {false, true})
                t.push_back(loads(typeName(d.colourType) + std::to_string(depth) + (adam7 ? "Adam7" : ""),
                                  picture(d.colourType, depth, adam7)));
    // Adam7 at sizes where some passes are empty.
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{1, 1}, {1, 9}, {9, 1}, {3, 3}, {4, 5}})
        t.push_back(loads("Rgb8Adam7At" + std::to_string(w) + "x" + std::to_string(h), picture(2, 8, true, w, h)));

    // The bytes are those of the plain picture in both rows; only the extension in the file's name
    // differs.
    t.push_back(loads("UpperCaseExtension", plain, "PNG"));
    t.push_back(loads("MixedCaseExtension", plain, "pNg"));
}

// Which tRNS chunks reach libpng.
void trnsRows(std::vector<ReaderVerdict> &t)
{
    // libpng takes a palette's tRNS of any length up to the palette's, and
    // a colour key of the picture's samples; how alpha becomes the mask
    // colour is transparency_test's.
    PngFile keyed = picture(3, 2, false);
    // Three alphas for four entries: index 0 is opaque, 1 shows the mask colour, 2 is just high
    // enough to keep its own colour, and 3 is opaque because the list has ended.
    keyed.trns = {255, 0, 128};  // entry 1 fully transparent, entry 2 half
    t.push_back(loads("PaletteTrnsAdam7", changed(keyed, [](PngFile &s) { s.interlace = 1; })));
    // Every entry has alpha 0, so the whole picture must come out in the mask colour; a PNG with
    // nothing visible is not taken for one whose alpha was left unset.
    t.push_back(loads("PaletteTrnsFullLength", changed(keyed, [](PngFile &s) { s.trns = {0, 0, 0, 0}; })));
    // libpng ignores a tRNS longer than the palette, out of place or repeated.
    PngFile shortPalette = changed(keyed, [](PngFile &s) {
        // All 42 samples (7 x 6) point at entry 2, the last one left. Were the four zeros of the
        // next row applied, the whole picture would turn to the mask colour, so an ignored tRNS
        // cannot be mistaken for a used one. The tRNS is cleared because this picture also serves
        // as the expected result.
        s.palette.resize(3);
        s.trns.clear();
        s.samples = std::vector<std::uint16_t>(42, 2);
    });
    t.push_back(loads("PaletteTrnsLongerThanPaletteIgnored", shortPalette,
                      makePng(changed(shortPalette, [](PngFile &s) { s.trns = {0, 0, 0, 0}; }))));
    t.push_back(loads("PaletteTrnsAfterImageDataIgnored", shortPalette,
                      makePng(changed(shortPalette, [](PngFile &s) { s.afterData = {{"tRNS", {0}}}; }))));
    t.push_back(loads("PaletteTrnsEmptyIgnored", shortPalette,
                      makePng(changed(shortPalette, [](PngFile &s) { s.beforeData = {{"tRNS", {}}}; }))));
    // The key's red is 1 << 8 | 1 = 257, which no 8-bit sample can equal, so the picture must stay
    // opaque.
    t.push_back(loads("RgbTrnsOutOfRange", changed(picture(2, 8, false), [](PngFile &s) { s.trns = {1, 1, 0, 2, 0, 3}; })));
    // pngAlpha reads the alpha channel first and never gets to the tRNS, so one description serves
    // for both the file and the expected pixels.
    t.push_back(loads("RgbaTrnsIgnored", changed(picture(6, 8, false), [](PngFile &s) { s.trns = {0, 1, 0, 2, 0, 3}; })));
}

// Palettes shorter than the indices, and longer than the depth names.
void paletteRows(std::vector<ReaderVerdict> &t)
{
    // Four-bit indices run from 0 to 15, so 3 to 15 have no entry.
    t.push_back(loads("PaletteShorterThanIndicesIsBlack", changed(picture(3, 4, false), [](PngFile &s) { s.palette.resize(3); })));
    // Here the three cases meet: entries 0 and 1 show the mask colour, entry 2 its own, and
    // indices from 3 up are black and opaque, since they lie past the tRNS as well.
    t.push_back(loads("PaletteShorterThanIndicesWithTrns", changed(picture(3, 4, false), [](PngFile &s) {
                          s.palette.resize(3);
                          s.trns = {0, 0};
                      })));
    // One-bit indices reach only entries 0 and 1; the other 254 must do no harm.
    t.push_back(loads("PaletteOf256At1Bit", changed(picture(3, 1, false), [](PngFile &s) { s.palette = paletteOf(256); })));
    t.push_back(loads("PaletteOneEntry", changed(picture(3, 8, false), [](PngFile &s) { s.palette.resize(1); })));
    t.push_back(loads("RgbWithSuggestedPalette", changed(picture(2, 8, false), [](PngFile &s) { s.palette = paletteOf(5); })));
    t.push_back(loads("GreyWithPalette", changed(picture(0, 8, false), [](PngFile &s) { s.palette = paletteOf(5); })));
}

// Chunks that change no pixel, image data in chunks of any size, and what follows it.
void chunkRows(std::vector<ReaderVerdict> &t)
{
    const PngFile plain = picture(2, 8, false);
    // Gamma correction is off, text is text.
    const Bytes gamma02 = be32(20000);  // would darken or lighten every pixel if applied
    // Several of these are damaged as well as unneeded: the bytes after the names in iCCP and zTXt
    // are no zlib stream, and tIME has one byte instead of seven. The small first letter of prVt
    // marks an unknown chunk as one that may be skipped.
    t.push_back(loads("AncillaryChunksChangeNothing", changed(picture(2, 8, false), [&](PngFile &s) {
                          s.beforeData = {{"gAMA", gamma02}, {"sRGB", {0}}, {"tEXt", {'a', 0, 'b'}}, {"iCCP", {'x', 0, 0, 1, 2, 3}},
                                          {"zTXt", {'a', 0, 0, 9, 9, 9}}, {"prVt", {1, 2, 3}}};
                          s.afterData = {{"tEXt", {'c', 0, 'd'}}, {"tIME", {7}}};
                      })));
    Bytes badAncillaryCrc = makePng(changed(plain, [](PngFile &s) { s.beforeData = {{"tEXt", {'a', 0, 'b'}}}; }));
    // The signature takes 8 bytes, the IHDR chunk 25, the tEXt chunk's length and type 8 and its
    // data 3, so this is the first byte of its CRC, at 44. The plain picture has no palette chunk
    // that would shift it.
    badAncillaryCrc[8 + 25 + 8 + 3] ^= 1;
    t.push_back(loads("AncillaryChunkWithBadCrcIgnored", plain, badAncillaryCrc));
    t.push_back(loads("ImageDataInOneByteChunks", changed(plain, [](PngFile &s) { s.idatSize = 1; })));
    t.push_back(loads("ImageDataAfterPaletteInPieces", changed(picture(3, 8, true), [](PngFile &s) { s.idatSize = 7; })));
    // Empty IDAT chunks anywhere in the run, the check value split by one
    // among them: IDAT(stream[:-2]) IDAT() IDAT(stream[-2:]) and the like.
    const std::size_t streamSize = zlibOf(pngRows(plain)).size();
    // Each number is an offset in the stream where one chunk ends and the next begins; the same
    // offset twice makes an empty chunk. {n - 2, n - 2} gives all but two bytes, nothing, then the
    // last two, while {0, n} puts an empty chunk on either side of the whole stream. The offsets
    // hold for plain alone, as its stream's length was measured.
    const std::vector<std::pair<std::string, std::vector<std::size_t>>> emptyChunks = {
        {"CheckValueSplitByAnEmptyChunk", {streamSize - 2, streamSize - 2}},
        {"CheckValueSplitByTwoEmptyChunks", {streamSize - 3, streamSize - 3, streamSize - 1, streamSize - 1}},
        {"CheckValueInFourChunksBetweenEmptyOnes",
         {streamSize - 4, streamSize - 4, streamSize - 3, streamSize - 3, streamSize - 2, streamSize - 2, streamSize - 1,
          streamSize - 1}},
        {"EmptyFirstAndLastChunks", {0, streamSize}},
        {"StreamHeaderSplitByAnEmptyChunk", {1, 1}},
    };
    // The cuts are captured under a new name because a C++17 lambda cannot capture a structured
    // binding directly.
    for (const auto &[name, cuts] : emptyChunks)
        t.push_back(loads("ImageData" + name, changed(plain, [&cuts = cuts](PngFile &s) { s.idatCuts = cuts; })));
    // The copy's chunks hold 1 MiB each, whatever sizes the file's have.
    for (std::size_t size : {std::size_t(0), std::size_t(65537), std::size_t(1048577)})
        t.push_back(loads(size ? "ImageDataOver1MiBInChunksOf" + std::to_string(size) : std::string("ImageDataOver1MiBInOneChunk"),
                          overOneMiB(size)));
    t.push_back(loads("NoIend", changed(plain, [](PngFile &s) { s.iend = false; })));
    Bytes cutAfterData = makePng(changed(plain, [](PngFile &s) { s.afterData = {{"tEXt", Bytes(40, 'x')}}; }));
    // This takes off the 12 bytes of IEND, then the text chunk's 4 CRC bytes and 26 of its 40 data
    // bytes. The image data before it is complete, so the picture still loads;
    // CutShortInsideTheImageData is the opposite case.
    cutAfterData.resize(cutAfterData.size() - 12 - 30);
    t.push_back(loads("CutShortAfterTheImageData", plain, cutAfterData));
    Bytes afterIend = makePng(plain);
    afterIend.insert(afterIend.end(), {1, 2, 3, 'j', 'u', 'n', 'k'});
    t.push_back(loads("BytesAfterIend", plain, afterIend));
    t.push_back(loads("BytesAfterTheStreamLeftOut", changed(plain, [](PngFile &s) {
                          s.stream = zlibOf(pngRows(s));
                          s.stream.insert(s.stream.end(), {0, 0, 0, 0, 9});
                      })));
    // The text chunk ends the run of IDAT chunks, so the three bytes in the later one must not be
    // added to the stream, which they would spoil.
    t.push_back(loads("LaterImageDataIgnored", changed(plain, [](PngFile &s) {
                          s.afterData = {{"tEXt", {'a', 0, 'b'}}, {"IDAT", {1, 2, 3}}};
                      })));
    t.push_back(loads("StoredBlocks", changed(plain, [](PngFile &s) {
                          const Bytes raw = pngRows(s);
                          // A zlib header, then one final stored block: its length and the
                          // complement of that length, low byte first. The 6 rows of 22 bytes make
                          // 132, written 84 00 7B FF. The length has only 16 bits, so this works
                          // for up to 65535 bytes.
                          s.stream = {0x78, 0x01, 0x01, static_cast<std::uint8_t>(raw.size()), static_cast<std::uint8_t>(raw.size() >> 8),
                                      static_cast<std::uint8_t>(~raw.size()), static_cast<std::uint8_t>(~raw.size() >> 8)};
                          s.stream.insert(s.stream.end(), raw.begin(), raw.end());
                          // The inner call returns Adler-32's starting value. Unlike the block
                          // length, the check value is written high byte first.
                          const uLong adler = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
                          const Bytes check = be32(static_cast<std::uint32_t>(adler));
                          s.stream.insert(s.stream.end(), check.begin(), check.end());
                      })));
}

// Header faults.
void headerFaultRows(std::vector<ReaderVerdict> &t)
{
    const PngFile plain = picture(2, 8, false);
    const Bytes good = makePng(plain);
    Bytes sig = good;
    sig[1] = 'Q';
    t.push_back(refused("NotThePngSignature", PngRefusal::notPng, sig));
    t.push_back(refused("SignatureOnly", PngRefusal::notPng, Bytes(good.begin(), good.begin() + 8)));
    // The signature and IHDR together take 33 bytes. A file that ends before that is expected to
    // be refused as no PNG at all, not as one with a bad header.
    t.push_back(refused("CutInsideIhdr", PngRefusal::notPng, Bytes(good.begin(), good.begin() + 30)));
    Bytes textFirst(good.begin(), good.begin() + 8);
    const Bytes text = pngChunk("tEXt", {'a', 0, 'b'});
    textFirst.insert(textFirst.end(), text.begin(), text.end());
    textFirst.insert(textFirst.end(), good.begin() + 8, good.end());
    t.push_back(refused("FirstChunkNotIhdr", PngRefusal::noHeader, textFirst));
    Bytes ihdr12 = good;
    // Bytes 8 to 11 hold the length of the first chunk, high byte first, so this turns 13 into 12.
    ihdr12[11] = 12;
    t.push_back(refused("IhdrOf12Bytes", PngRefusal::noHeader, ihdr12));
    Bytes ihdrCrc = good;
    // Byte 12 of the IHDR data is the interlace method, and 0x40 is no valid one. As the CRC is
    // left alone, the expected reason shows that it is checked before the fields; InterlaceMethod2
    // below has a matching CRC and is refused for the field itself.
    ihdrCrc[8 + 8 + 12] ^= 0x40;
    t.push_back(refused("IhdrBadCrc", PngRefusal::crc, ihdrCrc));
    t.push_back(refused("WidthZero", PngRefusal::pictureSize, changed(plain, [](PngFile &s) { s.width = 0; })));
    t.push_back(refused("HeightZero", PngRefusal::pictureSize, changed(plain, [](PngFile &s) { s.height = 0; })));
    t.push_back(refused("WidthOver2To31", PngRefusal::pictureSize, claiming(2, 8, 0x80000000u, 1)));
    t.push_back(refused("HeightOver2To31", PngRefusal::pictureSize, claiming(2, 8, 1, 0x80000000u)));
    t.push_back(refused("WidthOverLibpngLimit", PngRefusal::pictureSize, tooWideForLibpng()));
    // The sample list is filled for the new width, so this is a full picture that must load all
    // the way, not only pass the header rules.
    t.push_back(loads("WidthAtLibpngLimit", changed(tooWideForLibpng(), [](PngFile &s) {
                          s.width = 1000000;
                          s.samples = samplesFor(s.width, 1, 0, 1);
                      })));
    // One column more than 8192 x 8192, so 67117056 pixels instead of 67108864.
    t.push_back(refused("PixelsJustOverLimit", PngRefusal::pictureSize, claiming(0, 1, 8193, 8192)));
    // Only 65537 pixels, far from the pixel limit: the number of rows alone must be what refuses
    // it.
    t.push_back(refused("RowsJustOverLimit", PngRefusal::pictureSize, claiming(0, 1, 1, 65537)));
    // Each type appears with depths that are wrong for it, some of them fine for another type: 16
    // is refused for a palette but loads for grey, and 4 is refused for RGB but loads for a
    // palette.
    for (const auto &[type, depth] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{
             {0, 0}, {0, 3}, {0, 32}, {2, 1}, {2, 4}, {3, 16}, {3, 3}, {4, 4}, {4, 1}, {6, 1}, {6, 4}, {6, 32}})
        t.push_back(refused(typeName(type) + "AtDepth" + std::to_string(depth), PngRefusal::headerField, claiming(type, depth, 1, 1)));
    for (std::uint8_t type : {1, 5, 7, 8, 255})
        t.push_back(refused("ColourType" + std::to_string(type), PngRefusal::headerField, claiming(type, 8, 1, 1)));
    t.push_back(refused("CompressionMethod1", PngRefusal::headerField, changed(plain, [](PngFile &s) { s.compression = 1; })));
    t.push_back(refused("FilterMethod1", PngRefusal::headerField, changed(plain, [](PngFile &s) { s.filter = 1; })));
    t.push_back(refused("FilterMethod64", PngRefusal::headerField, changed(plain, [](PngFile &s) { s.filter = 64; })));
    t.push_back(refused("InterlaceMethod2", PngRefusal::headerField, changed(plain, [](PngFile &s) { s.interlace = 2; })));
}

// Chunk faults.
void chunkFaultRows(std::vector<ReaderVerdict> &t)
{
    const PngFile plain = picture(2, 8, false);
    const Bytes good = makePng(plain);
    // The signature and the IHDR chunk are the first 33 bytes, so the file ends cleanly between
    // two chunks.
    t.push_back(refused("NoImageData", PngRefusal::noImageData, Bytes(good.begin(), good.begin() + 33)));
    PngFile pal = picture(3, 4, false);
    t.push_back(refused("PaletteMissing", PngRefusal::noPalette, changed(pal, [](PngFile &s) { s.palette.clear(); })));
    // The entries must be collected before the palette is cleared, since clearing it is what keeps
    // makePng from also writing them ahead of the image data.
    t.push_back(refused("PaletteAfterImageData", PngRefusal::noPalette, changed(pal, [](PngFile &s) {
                            Bytes plte;
                            for (const Rgb &c : s.palette)
                                plte.insert(plte.end(), {c.r, c.g, c.b});
                            s.palette.clear();
                            s.afterData = {{"PLTE", plte}};
                        })));
    t.push_back(refused("PaletteEmpty", PngRefusal::palette, changed(pal, [](PngFile &s) {
                            s.palette.clear();
                            s.beforeData = {{"PLTE", {}}};
                        })));
    // Entries are three bytes each, and four bytes leave one over.
    t.push_back(refused("PaletteNotWholeEntries", PngRefusal::palette, changed(pal, [](PngFile &s) {
                            s.palette.clear();
                            s.beforeData = {{"PLTE", {1, 2, 3, 4}}};
                        })));
    t.push_back(refused("PaletteOver256", PngRefusal::palette, changed(pal, [](PngFile &s) { s.palette = paletteOf(257); })));
    t.push_back(refused("PaletteTwice", PngRefusal::secondPalette, changed(pal, [](PngFile &s) { s.beforeData = {{"PLTE", {1, 2, 3}}}; })));
    // RGB pictures may carry a palette, as RgbWithSuggestedPalette shows, but a second one is
    // refused even where no pixel uses it.
    t.push_back(refused("PaletteTwiceInRgb", PngRefusal::secondPalette, changed(plain, [](PngFile &s) {
                            s.palette = paletteOf(2);
                            s.beforeData = {{"PLTE", {1, 2, 3}}};
                        })));
    Bytes plteCrc = makePng(pal);
    // Byte 41 is the first data byte of PLTE, the red of entry 0. Its CRC no longer matches, and
    // for a palette that is fatal, whereas AncillaryChunkWithBadCrcIgnored loads.
    plteCrc[8 + 25 + 8] ^= 1;
    t.push_back(refused("PaletteBadCrc", PngRefusal::crc, plteCrc));
    // The capital first letter marks a chunk as one a reader must understand. The prVt chunk in
    // chunkRows is just as unknown but loads.
    t.push_back(refused("UnknownCriticalChunk", PngRefusal::criticalChunk, changed(plain, [](PngFile &s) { s.beforeData = {{"ABCD", {1}}}; })));
    t.push_back(refused("UnknownCriticalChunkAfterData", PngRefusal::criticalChunk, changed(plain, [](PngFile &s) { s.afterData = {{"ABCD", {1}}}; })));
    t.push_back(refused("IhdrTwice", PngRefusal::criticalChunk, changed(plain, [](PngFile &s) { s.beforeData = {{"IHDR", Bytes(13, 1)}}; })));
    // The small first letter would make this chunk skippable, but the digit makes its type
    // invalid, and that is judged first.
    t.push_back(refused("ChunkTypeNotLetters", PngRefusal::chunkType, changed(plain, [](PngFile &s) { s.beforeData = {{"ab1d", {1}}}; })));
    Bytes longChunk = makePng(changed(plain, [](PngFile &s) { s.beforeData = {{"tEXt", {'a', 0, 'b'}}}; }));
    // Byte 33 is the high byte of the text chunk's length, which goes from 3 to 0x80000003.
    longChunk[8 + 25] = 0x80;
    t.push_back(refused("ChunkLengthOver2To31", PngRefusal::chunkLength, longChunk));
    Bytes idatCrc = good;
    // From the end: 12 bytes of IEND, then the 4 bytes of the IDAT chunk's CRC, of which this is
    // the third.
    idatCrc[good.size() - 12 - 2] ^= 1;
    t.push_back(refused("ImageDataBadCrc", PngRefusal::crc, idatCrc));
    Bytes cutInData = good;
    // This removes IEND, the IDAT chunk's CRC and the last 6 bytes of its data.
    cutInData.resize(good.size() - 12 - 10);
    t.push_back(refused("CutShortInsideTheImageData", PngRefusal::noImageData, cutInData));
}

// Image data faults: libpng would find them only once the picture is allocated.
void imageDataFaultRows(std::vector<ReaderVerdict> &t)
{
    const PngFile plain = picture(2, 8, false);
    t.push_back(refused("ImageDataShort", PngRefusal::imageData, changed(plain, [](PngFile &s) {
                            Bytes raw = pngRows(s);
                            raw.pop_back();
                            s.stream = zlibOf(raw);
                        })));
    t.push_back(refused("ImageDataShortByARow", PngRefusal::imageData, changed(picture(0, 1, true), [](PngFile &s) {
                            Bytes raw = pngRows(s);
                            // In the last Adam7 pass a row of 7 one-bit pixels is a filter byte
                            // and one data byte, so two bytes are exactly one row.
                            raw.resize(raw.size() - 2);
                            s.stream = zlibOf(raw);
                        })));
    t.push_back(refused("ImageDataLong", PngRefusal::imageData, changed(plain, [](PngFile &s) {
                            Bytes raw = pngRows(s);
                            raw.push_back(0);
                            s.stream = zlibOf(raw);
                        })));
    t.push_back(refused("UnknownFilterType", PngRefusal::imageData, changed(plain, [](PngFile &s) {
                            Bytes raw = pngRows(s);
                            // A row is 1 + 7 * 3 = 22 bytes, so this is the filter byte of the
                            // fourth row. The known filters are 0 to 4, which makes 5 the first
                            // unknown one.
                            raw[3 * (1 + 7 * 3)] = 5;
                            s.stream = zlibOf(raw);
                        })));
    t.push_back(refused("UnknownFilterTypeInTheLastPass", PngRefusal::imageData, changed(picture(2, 8, true), [](PngFile &s) {
                            Bytes raw = pngRows(s);
                            // The last pass has rows of the full width, so 22 bytes from the end
                            // is the filter byte of its last row. A check that stopped after the
                            // first pass would miss it.
                            raw[raw.size() - (1 + 7 * 3)] = 200;
                            s.stream = zlibOf(raw);
                        })));
    t.push_back(refused("BadCheckValue", PngRefusal::imageData, changed(plain, [](PngFile &s) {
                            s.stream = zlibOf(pngRows(s));
                            s.stream.back() ^= 1;
                        })));
    // The check value lies across four chunks here.
    t.push_back(refused("BadCheckValueInOneByteChunks", PngRefusal::imageData, changed(plain, [](PngFile &s) {
                            s.stream = zlibOf(pngRows(s));
                            // The first of the four check bytes, where BadCheckValue changes the
                            // last. Each lies in its own chunk here, so the value has to be
                            // gathered across chunk borders.
                            s.stream[s.stream.size() - 4] ^= 0x80;
                            s.idatSize = 1;
                        })));
    t.push_back(refused("StreamWithoutItsCheckValue", PngRefusal::imageData, changed(plain, [](PngFile &s) {
                            s.stream = zlibOf(pngRows(s));
                            s.stream.resize(s.stream.size() - 4);
                        })));
    // The low four bits of the first byte name the compression method, 9 here, while deflate is 8.
    t.push_back(refused("StreamNotZlib", PngRefusal::imageData, changed(plain, [](PngFile &s) { s.stream = {0x79, 0x9C, 1, 2, 3, 4}; })));
    // The header's own check holds, as 0x78BB is a multiple of 31, but bit 0x20 asks for a preset
    // dictionary, whose number follows. A PNG has no way to supply one.
    t.push_back(refused("StreamWithADictionary", PngRefusal::imageData, changed(plain, [](PngFile &s) { s.stream = {0x78, 0xBB, 0, 0, 0, 1, 3, 0}; })));
    t.push_back(refused("StreamWindowOver32K", PngRefusal::imageData, changed(plain, [](PngFile &s) {
                            s.stream = zlibOf(pngRows(s));
                            // The high four bits give the window size as a power of two less 8: 7
                            // stands for 32K, 8 for 64K. The next line raises the second byte
                            // until the header is a multiple of 31 again, so that the header check
                            // does not fail first.
                            s.stream[0] = 0x88;
                            s.stream[1] = static_cast<std::uint8_t>(s.stream[1] + (31 - (0x8800 + s.stream[1]) % 31) % 31);
                        })));
}

// A group of rows runs only if it is called here.
std::vector<ReaderVerdict> cases()
{
    std::vector<ReaderVerdict> t;
    layoutRows(t);
    trnsRows(t);
    paletteRows(t);
    chunkRows(t);
    headerFaultRows(t);
    chunkFaultRows(t);
    imageDataFaultRows(t);
    return t;
}

READER_TABLE(Pngs, GiveTheVerdictOfTheTable, cases());

// A BMP whose pixel data is a whole PNG (compression 5).
Bytes bmpHolding(const Bytes &png, std::int32_t width, std::int32_t height, std::uint32_t headerSize = 40)
{
    // The bit count is 0 because the PNG inside states its own depth. Width and height are given
    // apart from the PNG so that rows can make the two disagree.
    BmpFile s;
    s.headerSize = headerSize;
    s.width = width;
    s.height = height;
    s.bitCount = 0;
    s.compression = 5;
    s.data = png;
    return makeBmp(s);
}

// Goes through the BMP reader's pair of functions, so a fault in the PNG inside shows up as a
// reason of the BMP reader, not as a PngRefusal.
ReaderVerdict refusedHolding(std::string name, BmpRefusal reason, Bytes file)
{
    return refusedFor(std::move(name), "bmp", std::move(file), (readFile<parseBmpHoldingPng, copyBmpHoldingPng>), reason);
}

std::vector<ReaderVerdict> bmpCases()
{
    std::vector<ReaderVerdict> t;
    const PngFile plain = picture(2, 8, false);
    const Bytes png = makePng(plain);
    t.push_back(loadedAs("BmpHoldingPng", "bmp", bmpHolding(png, 7, 6), 7, 6, pngShown(plain)));
    const PngFile pal = picture(3, 4, true);
    t.push_back(loadedAs("BmpHoldingPalettePng", "bmp", bmpHolding(makePng(pal), 7, 6, 124), 7, 6, pngShown(pal)));
    t.push_back(loadedAs("V4BmpHoldingPng", "bmp", bmpHolding(png, 7, 6, 108), 7, 6, pngShown(plain)));
    t.push_back(refusedHolding("BmpHoldingPngOfOtherWidth", BmpRefusal::pngSize, bmpHolding(png, 6, 6)));
    t.push_back(refusedHolding("BmpHoldingPngOfOtherHeight", BmpRefusal::pngSize, bmpHolding(png, 7, 7)));
    // A negative height means rows from the top down. The size would otherwise agree with the
    // PNG's 7 x 6, and the reason is the BMP's own size rule, not a mismatch with the PNG.
    t.push_back(refusedHolding("TopDownBmpHoldingPng", BmpRefusal::pictureSize, bmpHolding(png, 7, -6)));
    t.push_back(refusedHolding("Os2BmpWithCompression5", BmpRefusal::headerSize, bmpHolding(png, 7, 6, 64)));
    Bytes damaged = png;
    // Byte 20 is the high byte of the PNG's height, so the height is wrong and the IHDR CRC fails
    // with it. The expected reason is pngInside, not pngSize: the PNG must be sound before its
    // size is compared.
    damaged[20] ^= 1;  // inside IHDR
    t.push_back(refusedHolding("BmpHoldingDamagedPng", BmpRefusal::pngInside, bmpHolding(damaged, 7, 6)));
    t.push_back(refusedHolding("BmpHoldingNoPng", BmpRefusal::pngInside, bmpHolding(Bytes(40, 7), 7, 6)));
    Bytes offsetPast = bmpHolding(png, 7, 6);
    // Bytes 10 to 13 of a BMP hold the offset of the pixel data, low byte first. Setting the lower
    // two is enough while the file is under 64 KiB. An offset equal to the file's size leaves not
    // one byte to read.
    offsetPast[10] = static_cast<std::uint8_t>(offsetPast.size());
    offsetPast[11] = static_cast<std::uint8_t>(offsetPast.size() >> 8);
    t.push_back(refusedHolding("BmpHoldingPngOffsetAtTheEnd", BmpRefusal::offsetPastEnd, offsetPast));
    return t;
}

READER_TABLE(BmpsHoldingPngs, GiveTheVerdictOfTheTable, bmpCases());

// Compared byte for byte: a stray byte after the extension makes it none of ours.
TEST(PngNames, AStrayByteAfterTheExtensionLoadsNothing)
{
    SKIP_ON_WINDOWS("in-process: the name is the Linux file system's");
    const Bytes good = makePng(picture(2, 8, false));
    // The same bytes load under the right name first, so the two failures below can only come from
    // the extension.
    EXPECT_TRUE(loadThroughTool(good, "png").has_value());
    EXPECT_FALSE(loadThroughTool(good, "png\x80").has_value());
    EXPECT_FALSE(loadThroughTool(good, "pn").has_value());
}

// A bad or missing check value is refused by the check itself: libpng
// would find it only once the add-on has allocated the picture, which it
// then never frees, so the tables' verdict alone cannot tell the two apart.
TEST(PngReader, RefusesABadCheckValueItself)
{
    SKIP_ON_WINDOWS("in-process: the reader is the Linux build's");
    const PngFile plain = picture(2, 8, false);
    const Bytes stream = zlibOf(pngRows(plain));
    // One chunk for everything, then chunks of one and three bytes, so that the check value
    // arrives whole, in four pieces, and split at uneven places.
    for (std::size_t idatSize : {std::size_t(0), std::size_t(1), std::size_t(3)})
        for (std::size_t at = 1; at <= 4; ++at) {
            SCOPED_TRACE("IDAT of " + std::to_string(idatSize) + " bytes, check value byte " + std::to_string(5 - at));
            PngFile s = plain;
            s.idatSize = idatSize;
            s.stream = stream;
            Bytes copy;
            // The untouched stream must pass at this chunk size first; otherwise the two refusals
            // below would prove nothing about the check value.
            EXPECT_EQ(readPng(makePng(s), copy), PngRefusal::none);
            s.stream[s.stream.size() - at] ^= 0x10;
            EXPECT_EQ(readPng(makePng(s), copy), PngRefusal::imageData);
            // The byte changed above is the first one cut off here, so what is left of the check
            // value is correct and merely too short: three bytes when at is 1, none when it is 4.
            s.stream.resize(stream.size() - at);
            EXPECT_EQ(readPng(makePng(s), copy), PngRefusal::imageData);
        }
}

// What reaches libpng of the image data: the stream whole, nothing after
// its end, in chunks that stay far below libpng's limit on one chunk.
TEST(PngCopy, HoldsTheImageDataInChunksOfAtMost1MiB)
{
    SKIP_ON_WINDOWS("in-process: the reader is the Linux build's");
    for (std::size_t size : {std::size_t(0), std::size_t(65537), std::size_t(1048577)}) {
        SCOPED_TRACE(size);
        const PngFile s = overOneMiB(size);
        Bytes copy;
        ASSERT_EQ(readPng(makePng(s), copy), PngRefusal::none);
        Bytes data;
        std::size_t chunks = 0;
        // Walks the copy chunk by chunk after the 8 bytes of the signature. A chunk is its data
        // and 12 bytes more: length, type and CRC.
        for (std::size_t at = 8; at + 12 <= copy.size();) {
            const std::size_t length = std::size_t(copy[at]) << 24 | std::size_t(copy[at + 1]) << 16 |
                                       std::size_t(copy[at + 2]) << 8 | copy[at + 3];
            // Has to stop the test, not just record a failure: the insert below would otherwise
            // read past the end of the copy.
            ASSERT_LE(at + 12 + length, copy.size());
            if (std::memcmp(copy.data() + at + 4, "IDAT", 4) == 0) {
                EXPECT_LE(length, std::size_t(1) << 20);
                data.insert(data.end(), copy.begin() + static_cast<long>(at + 8), copy.begin() + static_cast<long>(at + 8 + length));
                ++chunks;
            }
            at += 12 + length;
        }
        // Some 1.26 MB fill one chunk of 1 MiB and part of a second, whether the file had one
        // chunk or many small ones.
        EXPECT_EQ(chunks, 2u);
        EXPECT_TRUE(data == Bytes(s.stream.begin(), s.stream.end() - 5)) << data.size() << " bytes of image data";
    }
}

TEST(PngsInAList, ConvertUnderTheirOwnNames)
{
    TempDir dir;
    const PngFile a = picture(6, 16, true), b = picture(3, 2, false);
    writeFile(dir / "frames/walk1.png", makePng(a));
    writeFile(dir / "frames/WALK2.PNG", makePng(b));
    // The names are given with their extensions, and each output adds .bmp to the full name, so
    // walk1.png becomes walk1.png.bmp with its case kept.
    const RunResult r = runTool(dir.path(), {"frames/", "walk1.png", "WALK2.PNG"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(outputIs(dir / "temp/walk1.png.bmp", 7, 6, pngShown(a)));
    EXPECT_TRUE(outputIs(dir / "temp/WALK2.PNG.bmp", 7, 6, pngShown(b)));
}

// Chunks and indices that libpng warns about on standard error: the tool's
// messages go to standard output only, and these files load without any.
TEST(PngsInAList, NothingOnStandardError)
{
    TempDir dir;
    PngFile s = picture(3, 4, false);
    s.palette.resize(2);  // indices past the palette
    s.trns = {0};
    // A broken profile, a rendering intent outside 0 to 3, a gamma of 0 and a second tRNS.
    // pngShown knows nothing of these, so the expected pixels follow from the two palette entries
    // and the first tRNS alone.
    s.beforeData = {{"iCCP", {'x', 0, 0, 1, 2, 3}}, {"sRGB", {9}}, {"gAMA", {0, 0, 0, 0}}, {"tRNS", {0}}};
    s.afterData = {{"tEXt", {'a', 0, 'b'}}, {"IDAT", {1, 2}}};
    // The stream is built by hand only so that three stray bytes can follow its end.
    s.stream = zlibOf(pngRows(s));
    s.stream.insert(s.stream.end(), {1, 2, 3});
    writeFile(dir / "src/warned.png", makePng(s));
    PngFile shortPalette = picture(3, 8, true);
    shortPalette.palette.resize(5);
    writeFile(dir / "src/short.png", makePng(shortPalette));
    // Colour keys libpng would warn about: samples past the bit depth, the
    // wrong length, a key for a picture with alpha. None of them is kept.
    const std::vector<std::pair<std::string, PngFile>> keys = {
        {"rgbkey.png", changed(picture(2, 8, false), [](PngFile &k) { k.trns = {1, 0, 0, 0, 0, 0}; })},
        {"greykey.png", changed(picture(0, 4, false), [](PngFile &k) { k.trns = {0, 16}; })},
        {"greykeylong.png", changed(picture(0, 8, false), [](PngFile &k) { k.trns = {0, 0, 0}; })},
        {"rgbakey.png", changed(picture(6, 8, false), [](PngFile &k) { k.trns = {0, 0, 0, 0, 0, 0}; })},
    };
    std::vector<std::string> args = {"src/", "warned.png", "short.png"};
    for (const auto &[name, k] : keys) {
        writeFile(dir / ("src/" + name), makePng(k));
        args.push_back(name);
    }
    const RunResult r = runTool(dir.path(), args, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(outputIs(dir / "temp/warned.png.bmp", 7, 6, pngShown(s)));
    EXPECT_TRUE(outputIs(dir / "temp/short.png.bmp", 7, 6, pngShown(shortPalette)));
    for (const auto &[name, k] : keys) {
        // The expected picture has no key at all, so a pixel that was made transparent by mistake
        // would show.
        PngFile unkeyed = k;
        unkeyed.trns.clear();
        EXPECT_TRUE(outputIs(dir / ("temp/" + name + ".bmp"), 7, 6, pngShown(unkeyed))) << name;
    }
}

// Each of these would make libpng fail, or warn on standard error, only
// once the picture is allocated (which the add-on then never frees).
TEST(PngsInAList, DamagedPngsEndTheRunAsNotFound)
{
    const PngFile plain = picture(2, 8, false);
    std::vector<std::pair<std::string, PngFile>> files;
    files.push_back({"short.png", changed(plain, [](PngFile &s) {
                         Bytes raw = pngRows(s);
                         raw.pop_back();
                         s.stream = zlibOf(raw);
                     })});
    files.push_back({"filter.png", changed(plain, [](PngFile &s) {
                         Bytes raw = pngRows(s);
                         // The filter byte of the last row, which is 1 + 7 * 3 = 22 bytes long, so
                         // the fault comes after all the other rows have been read.
                         raw[raw.size() - 22] = 7;
                         s.stream = zlibOf(raw);
                     })});
    files.push_back({"check.png", changed(plain, [](PngFile &s) {
                         s.stream = zlibOf(pngRows(s));
                         s.stream.back() ^= 1;
                     })});
    files.push_back({"critical.png", changed(plain, [](PngFile &s) { s.afterData = {{"ABCD", {1}}}; })});
    files.push_back({"wide.png", tooWideForLibpng()});
    for (const auto &[name, layout] : files) {
        SCOPED_TRACE(name);
        TempDir dir;
        writeFile(dir / ("src/" + name), makePng(layout));
        // A sound file listed after the damaged one. That temp stays empty shows the run ended at
        // the first file instead of skipping it.
        writeFile(dir / "src/after.bmp", bmp24(1, 1, {{1, 2, 3}}));
        const RunResult r = runTool(dir.path(), {"src/", name, "after"}, "");
        // The message names the file with .bmp added, although the name given already ends in
        // .png.
        EXPECT_EQ(r.out, nl(notFound("src/" + name + ".bmp")));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
    }
}

// Pixel values stay as stored, whatever gamma the environment asks for.
TEST(PngsInAList, NoGammaCorrection)
{
    TempDir dir;
    const PngFile s = picture(2, 8, false);
    writeFile(dir / "src/walk.png", makePng(s));
    // The variable is set in the test's own process for the tool to inherit, and removed right
    // after the run so that later tests do not see it.
    setenv("SCREEN_GAMMA", "1.0", 1);
    const RunResult r = runTool(dir.path(), {"src/", "walk.png"}, "");
    unsetenv("SCREEN_GAMMA");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(outputIs(dir / "temp/walk.png.bmp", 7, 6, pngShown(s)));
}

} // namespace
