// GIF sources: a table of fixtures, one row per layout, per way of composing
// frames and per refusal, each with the frames a viewer shows, worked out by
// hand; then the binary converting stills and animations in a list.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "gif_fixture.h"
#include "gif_reader.h"
#include "images.h"
#include "in_process.h"
#include "png_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

const Rgb mask = {255, 0, 255};

// The four colours of most rows, and how a frame is written by hand: a
// letter a pixel, rows separated by '|'; '.' is clear (the mask colour),
// 'k' black.
const std::vector<Rgb> four = {{200, 16, 24}, {8, 180, 40}, {24, 40, 220}, {240, 236, 232}};

std::vector<Rgb> pixelsOf(const std::string &picture)
{
    const std::map<char, Rgb> colour = {
        {'r', four[0]}, {'g', four[1]}, {'b', four[2]}, {'w', four[3]}, {'k', {0, 0, 0}}};
    std::vector<Rgb> out;
    for (char c : picture) {
        if (c == '|')
            continue;
        out.push_back(c == '.' ? mask : through16(colour.at(c)));
    }
    return out;
}

// The indices of a picture written as above in the four colours (r g b w
// are 0 1 2 3; any other letter is the digit's index: '4'..'9').
std::vector<std::uint8_t> indicesOf(const std::string &picture)
{
    std::vector<std::uint8_t> out;
    for (char c : picture) {
        if (c == '|')
            continue;
        const std::string letters = "rgbw";
        const auto at = letters.find(c);
        out.push_back(static_cast<std::uint8_t>(at != std::string::npos ? at : static_cast<size_t>(c - '0')));
    }
    return out;
}

GifImage image(int left, int top, int width, int height, const std::string &picture)
{
    GifImage i;
    i.left = left;
    i.top = top;
    i.width = width;
    i.height = height;
    i.indices = indicesOf(picture);
    return i;
}

GifImage shown(GifImage i, int delay, int disposal = 0, int transparent = -1)
{
    i.control = true;
    i.delay = delay;
    i.disposal = disposal;
    i.transparentIndex = transparent;
    return i;
}

GifFile screen(int width, int height, std::vector<GifImage> images)
{
    GifFile g;
    g.width = width;
    g.height = height;
    g.globalTable = four;
    g.images = std::move(images);
    return g;
}

struct Frames {
    int width = 0, height = 0;
    std::vector<std::vector<Rgb>> frames;
};

struct GifRow {
    std::string name;
    Bytes file;
    GifRefusal reason = GifRefusal::none;
    Frames want;
};
void PrintTo(const GifRow &row, std::ostream *os) { *os << row.name; }

GifRow loads(std::string name, const GifFile &gif, int width, int height, const std::vector<std::string> &frames)
{
    GifRow row{std::move(name), makeGif(gif), GifRefusal::none, {width, height, {}}};
    for (const std::string &f : frames)
        row.want.frames.push_back(pixelsOf(f));
    return row;
}

GifRow loadsAs(std::string name, Bytes file, int width, int height, std::vector<std::vector<Rgb>> frames)
{
    return {std::move(name), std::move(file), GifRefusal::none, {width, height, std::move(frames)}};
}

GifRow refused(std::string name, Bytes file, GifRefusal reason)
{
    return {std::move(name), std::move(file), reason, {}};
}

std::optional<Frames> framesThroughTool(const Bytes &file)
{
    startLibraryForTests();
    TempDir dir;
    const std::string path = dir / "fixture.gif";
    writeFile(path, file);
    RGB palette[PAL_SIZE];
    fillForeignPalette(palette);
    Pictures *pictures = openPictures(path, palette);
    if (!pictures)
        return std::nullopt;
    Frames got;
    const bool taken = takePictures(*pictures, palette, [&](BITMAP *b) {
        if (!b)
            return false;
        const Loaded frame = loadedFrom(b);
        releasePicture(b);
        got.width = frame.width;
        got.height = frame.height;
        got.frames.push_back(frame.pixels);
        return true;
    });
    const std::size_t count = pictureCount(*pictures);
    closePictures(pictures);
    if (!taken || count != got.frames.size())
        return std::nullopt;
    return got;
}

// The same from the program under test, in file-list mode: the frames of
// src/fixture.gif become temp/fixture.gif.bmp, or temp/fixture.gif_decK.bmp.
std::optional<Frames> framesThroughProgram(const Bytes &file, std::string &why)
{
    TempDir dir;
    writeFile(dir / "src/fixture.gif", file);
    const RunResult r = runTool(dir.path(), {"src/", "fixture.gif"}, "");
    if (r.status != 0) {
        if (r.status != 255 || r.out != nl(notFound("src/fixture.gif.bmp")))
            why = "status " + std::to_string(r.status) + ", printed " + ::testing::PrintToString(r.out);
        return std::nullopt;
    }
    const std::vector<std::string> names = listDir(dir / "temp");
    Frames got;
    for (size_t k = 1; k <= names.size(); ++k) {
        const std::string name = names.size() == 1 ? "fixture.gif.bmp" : "fixture.gif_dec" + std::to_string(k) + ".bmp";
        const Picture p = readOutput(dir / ("temp/" + name));
        if (!p.error.empty()) {
            why = name + ": " + p.error;
            return std::nullopt;
        }
        got.width = p.width;
        got.height = p.height;
        got.frames.push_back(p.pixels);
    }
    return got;
}

::testing::AssertionResult givesFrames(const GifRow &row)
{
    GifHeader header;
    const GifRefusal reason = parseGif(row.file, header);
    if (reason != row.reason)
        return ::testing::AssertionFailure()
               << "the check gives " << refusalName(reason) << ", expected " << refusalName(row.reason);
    std::string why;
    const std::optional<Frames> got =
        windowsBuild() ? framesThroughProgram(row.file, why) : framesThroughTool(row.file);
    if (!why.empty())
        return ::testing::AssertionFailure() << why;
    const bool loads = row.reason == GifRefusal::none;
    if (got.has_value() != loads)
        return ::testing::AssertionFailure() << (loads ? "refused, expected to load" : "loaded, expected a refusal");
    if (!got)
        return ::testing::AssertionSuccess();
    if (got->frames.size() != row.want.frames.size())
        return ::testing::AssertionFailure() << got->frames.size() << " frames, expected " << row.want.frames.size();
    if (got->width != row.want.width || got->height != row.want.height)
        return ::testing::AssertionFailure()
               << got->width << "x" << got->height << ", expected " << row.want.width << "x" << row.want.height;
    for (size_t f = 0; f < got->frames.size(); ++f)
        for (size_t i = 0; i < got->frames[f].size(); ++i)
            if (!(got->frames[f][i] == row.want.frames[f][i]))
                return ::testing::AssertionFailure()
                       << "frame " << f + 1 << ", pixel (" << i % static_cast<size_t>(got->width) << ","
                       << i / static_cast<size_t>(got->width) << ") is " << describe(got->frames[f][i]) << ", expected "
                       << describe(row.want.frames[f][i]);
    return ::testing::AssertionSuccess();
}

// n colours that differ in every channel at the working depth.
std::vector<Rgb> tableOf(size_t n)
{
    std::vector<Rgb> t;
    for (size_t i = 0; i < n; ++i)
        t.push_back({static_cast<std::uint8_t>(i * 97 + 11), static_cast<std::uint8_t>(255 - i * 13),
                     static_cast<std::uint8_t>(i * 41 + 3)});
    return t;
}

// A picture of width x height indices over a table of 2^bits colours,
// varied enough to fill the LZW table of a large one many times.
std::vector<std::uint8_t> noise(int width, int height, int bits, unsigned seed)
{
    std::vector<std::uint8_t> v;
    unsigned x = seed * 2654435761u + 1;
    for (int i = 0; i < width * height; ++i) {
        x = x * 1103515245u + 12345u;
        // Runs as well as noise, so that long strings enter the table.
        v.push_back(static_cast<std::uint8_t>(((i / 7) % 3 == 0 ? (i / 50) : (x >> 16)) & ((1u << bits) - 1)));
    }
    return v;
}

std::vector<Rgb> coloured(const std::vector<Rgb> &table, const std::vector<std::uint8_t> &indices)
{
    std::vector<Rgb> out;
    for (std::uint8_t i : indices)
        out.push_back(i < table.size() ? through16(table[i]) : Rgb{});
    return out;
}

// One still image over the whole screen of a table of 2^bits colours.
GifRow codeSizeRow(std::string name, int bits, int codeSize, int width, int height,
                   const std::function<void(GifImage &)> &change = {})
{
    GifFile g;
    g.width = width;
    g.height = height;
    g.globalTable = tableOf(size_t(1) << bits);
    GifImage i;
    i.width = width;
    i.height = height;
    i.indices = noise(width, height, bits, static_cast<unsigned>(bits * 31 + codeSize));
    i.codeSize = codeSize;
    if (change)
        change(i);
    g.images = {i};
    return loadsAs(std::move(name), makeGif(g), width, height, {coloured(g.globalTable, i.indices)});
}

void layoutRows(std::vector<GifRow> &t)
{
    t.push_back(loads("Still87a",
                      [] {
                          GifFile g = screen(2, 2, {image(0, 0, 2, 2, "rg|bw")});
                          g.version = "87a";
                          return g;
                      }(),
                      2, 2, {"rg|bw"}));
    t.push_back(loads("Still89a", screen(3, 2, {image(0, 0, 3, 2, "rgb|wrg")}), 3, 2, {"rgb|wrg"}));
    // Every code size, with pictures that fill the 4096-code table again and again.
    t.push_back(codeSizeRow("CodeSize1", 1, 1, 64, 40));
    for (int bits = 1; bits <= 8; ++bits)
        t.push_back(codeSizeRow("CodeSize" + std::to_string(bits < 2 ? 2 : bits) + "Table" + std::to_string(bits), bits,
                                bits < 2 ? 2 : bits, 97, 61));
    t.push_back(codeSizeRow("CodeSize8OverASmallTable", 2, 8, 33, 9));
    t.push_back(codeSizeRow("ClearEvery50Codes", 8, 8, 120, 40, [](GifImage &i) { i.clearEvery = 50; }));
    t.push_back(codeSizeRow("DeferredClearAtAFullTable", 8, 8, 300, 200, [](GifImage &i) { i.deferredClear = true; }));
    t.push_back(codeSizeRow("DeferredClearAtCodeSize2", 2, 2, 300, 200, [](GifImage &i) { i.deferredClear = true; }));
    t.push_back(codeSizeRow("UniformPictureOfLongStrings", 4, 4, 500, 300,
                            [](GifImage &i) { std::fill(i.indices.begin(), i.indices.end(), std::uint8_t(5)); }));
    // Interlaced: every height up to two whole passes of 8 rows.
    for (int h = 1; h <= 17; ++h) {
        std::string rows;
        for (int y = 0; y < h; ++y)
            rows += std::string(y ? "|" : "") + "rgbw"[y % 4] + "wbgr"[(y / 4) % 4];
        GifImage i = image(0, 0, 2, h, rows);
        i.interlaced = true;
        t.push_back(loads("Interlaced2x" + std::to_string(h), screen(2, h, {i}), 2, h, {rows}));
    }
    // Tables: a local one in place of the global, a local one alone, none at
    // all, and indices past the table in use.
    {
        GifImage i = image(0, 0, 2, 1, "rg");
        i.localTable = {four[2], four[3]};
        t.push_back(loads("LocalTableOverGlobal", screen(2, 1, {i}), 2, 1, {"bw"}));
        GifFile g = screen(2, 1, {i});
        g.globalTable.clear();
        t.push_back(loads("LocalTableOnly", g, 2, 1, {"bw"}));
        GifFile none = screen(2, 1, {image(0, 0, 2, 1, "rg")});
        none.globalTable.clear();
        t.push_back(loads("NoTableIsBlack", none, 2, 1, {"kk"}));
        GifFile two = screen(4, 1, {image(0, 0, 4, 1, "rgbw")});
        two.globalTable = {four[0], four[1]};
        t.push_back(loads("IndicesPastATwoColourTableAreBlack", two, 4, 1, {"rgkk"}));
    }
}

void compositionRows(std::vector<GifRow> &t)
{
    // Transparency: the canvas starts clear, and the transparent index
    // leaves it as it was.
    t.push_back(loads("TransparentIndexOnAClearCanvas", screen(3, 1, {shown(image(0, 0, 3, 1, "rgb"), 0, 0, 1)}), 3, 1,
                      {"r.b"}));
    t.push_back(loads("ImageSmallerThanTheScreen", screen(3, 2, {image(1, 1, 2, 1, "bw")}), 3, 2, {"...|.bw"}));
    // A frame clear at every pixel (a walk cycle's blank frame) is the mask
    // colour at every pixel: transparency in a GIF is always meant. Its
    // image is the transparent index everywhere, over indices or colours,
    // or it covers no pixel of the screen.
    t.push_back(loads("StillOfTheTransparentIndexOnly", screen(3, 2, {shown(image(0, 0, 3, 2, "ggg|ggg"), 0, 0, 1)}), 3,
                      2, {"...|..."}));
    t.push_back(loads("FramesOfTheTransparentIndexOnly",
                      screen(2, 1,
                             {shown(image(0, 0, 2, 1, "rg"), 10, 2), shown(image(0, 0, 2, 1, "bb"), 10, 2, 2),
                              shown(image(0, 0, 2, 1, "rw"), 10, 1)}),
                      2, 1, {"rg", "..", "rw"}));
    {
        GifImage own = shown(image(0, 0, 2, 1, "bb"), 10, 2, 2);
        own.localTable = four;
        t.push_back(loads("FramesOfTheTransparentIndexOnlyInColours",
                          screen(2, 1, {shown(image(0, 0, 2, 1, "rg"), 10, 2), own, shown(image(0, 0, 2, 1, "rw"), 10, 1)}),
                          2, 1, {"rg", "..", "rw"}));
    }
    t.push_back(loads("StillOfAnImageOffTheScreen", screen(2, 1, {image(5, 0, 2, 1, "bw")}), 2, 1, {".."}));
    t.push_back(loads("FrameOfAnImageOffTheScreen",
                      screen(2, 1, {shown(image(0, 0, 2, 1, "rg"), 10, 2), shown(image(3, 3, 1, 1, "b"), 10, 1)}), 2, 1,
                      {"rg", ".."}));
    // Disposal of frame 1, which covers the screen: frame 2 then draws the
    // middle pixel only, and frame 3 only a transparent one.
    const std::vector<std::pair<int, std::vector<std::string>>> disposals = {
        {0, {"rrr", "rgr", "rgr"}},  // none: kept
        {1, {"rrr", "rgr", "rgr"}},  // keep
        {2, {"rrr", ".g.", ".g."}},  // background: the image's rectangle becomes clear, not the background colour
        {3, {"rrr", ".g.", ".g."}},  // previous: before the first image, the canvas was clear
    };
    for (const auto &[disposal, frames] : disposals) {
        GifFile g = screen(3, 1,
                           {shown(image(0, 0, 3, 1, "rrr"), 10, disposal), shown(image(1, 0, 1, 1, "g"), 10, 1),
                            shown(image(0, 0, 1, 1, "b"), 10, 1, 2)});
        g.background = 1;
        t.push_back(loads("Disposal" + std::to_string(disposal) + "OfTheFirstFrame", g, 3, 1, frames));
    }
    // Restoring the previous canvas after an image in the middle, over what
    // two frames drew; background disposal clears only the image's part.
    t.push_back(loads("RestoresWhatThePreviousFramesDrew",
                      screen(3, 2,
                             {shown(image(0, 0, 3, 2, "rgb|bgr"), 10, 1), shown(image(1, 0, 2, 2, "ww|ww"), 10, 3),
                              shown(image(0, 1, 1, 1, "w"), 10, 1)}),
                      3, 2, {"rgb|bgr", "rww|bww", "rgb|wgr"}));
    // The same over colours instead of indices: a table of its own on one
    // image makes the whole file's frames colours.
    {
        GifImage own = shown(image(0, 1, 1, 1, "w"), 10, 1);
        own.localTable = four;
        t.push_back(loads(
            "RestoresWhatThePreviousFramesDrewInColours",
            screen(3, 2, {shown(image(0, 0, 3, 2, "rgb|bgr"), 10, 1), shown(image(1, 0, 2, 2, "ww|ww"), 10, 3), own}),
            3, 2, {"rgb|bgr", "rww|bww", "rgb|wgr"}));
        GifImage transparentOwn = shown(image(0, 0, 2, 1, "bw"), 10, 2, 3);
        transparentOwn.localTable = four;
        t.push_back(loads(
            "BackgroundAndTransparencyInColours",
            screen(2, 1, {shown(image(0, 0, 2, 1, "rg"), 10, 1), transparentOwn, shown(image(1, 0, 1, 1, "r"), 10, 1)}),
            2, 1, {"rg", "bg", ".r"}));
    }
    // Rows wider than 64 pixels that start anywhere in a word of clear bits:
    // a 150 x 3 screen; frame 1 red with every 7th pixel transparent; its
    // middle row from column 5 to 74 cleared after it; frame 2 green at
    // column 100 of the bottom row.
    {
        std::string red, row1, cut;
        for (int x = 0; x < 150; ++x) {
            red += "r";
            row1 += x % 7 == 3 ? '.' : 'r';
            cut += x >= 5 && x < 75 ? '.' : (x % 7 == 3 ? '.' : 'r');
        }
        std::string indices = red;
        for (int x = 3; x < 150; x += 7)
            indices[size_t(x)] = 'w';
        std::string bottom2 = row1;
        bottom2[100] = 'g';
        GifFile g =
            screen(150, 3,
                   {shown(image(0, 0, 150, 3, indices + "|" + indices + "|" + indices), 10, 1, 3),
                    shown(image(5, 1, 70, 1, std::string(70, 'b')), 10, 2), shown(image(100, 2, 1, 1, "g"), 10, 1)});
        t.push_back(loads("WideRowsOverClearBits", g, 150, 3,
                          {row1 + "|" + row1 + "|" + row1,
                           row1 + "|" + row1.substr(0, 5) + std::string(70, 'b') + row1.substr(75) + "|" + row1,
                           row1 + "|" + cut + "|" + bottom2}));
    }
    t.push_back(loads("BackgroundClearsOnlyTheImagesRectangle",
                      screen(3, 2,
                             {shown(image(0, 0, 3, 2, "rgb|bgr"), 10, 1), shown(image(1, 1, 2, 1, "ww"), 10, 2),
                              shown(image(0, 0, 1, 1, "w"), 10, 1, -1)}),
                      3, 2, {"rgb|bgr", "rgb|bww", "wgb|b.."}));
    // A restore-previous image that is also transparent keeps what was under
    // its clear pixels, then restores the whole rectangle.
    t.push_back(loads("PreviousAfterATransparentImage",
                      screen(2, 1,
                             {shown(image(0, 0, 2, 1, "rg"), 10, 1), shown(image(0, 0, 2, 1, "bw"), 10, 3, 3),
                              shown(image(1, 0, 1, 1, "w"), 10, 1, 0)}),
                      2, 1, {"rg", "bg", "rw"}));
    // Disposal numbers 4 to 7 mean nothing: kept, as by every viewer.
    t.push_back(loads("UnknownDisposalKeeps",
                      screen(2, 1, {shown(image(0, 0, 2, 1, "rg"), 10, 5), shown(image(1, 0, 1, 1, "b"), 10, 1)}), 2, 1,
                      {"rg", "rb"}));
    // Images past the screen are clipped to it; the canvas never grows.
    t.push_back(
        loads("ImagePastTheScreenIsClipped", screen(2, 2, {image(1, 1, 3, 3, "rgb|wrg|bwr")}), 2, 2, {"..|.r"}));
    t.push_back(loads("ImageWhollyOutsideShowsNothing",
                      screen(2, 1, {image(0, 0, 2, 1, "rg"), image(5, 0, 2, 1, "bw")}), 2, 1, {"rg"}));
    // Images that cover no pixel, disposed of to the previous canvas or to
    // the background: nothing to save, restore or clear.
    t.push_back(loads("PreviousAndBackgroundOfImagesCoveringNothing",
                      screen(2, 1,
                             {shown(image(0, 0, 2, 1, "rg"), 10, 1), shown(image(5, 0, 2, 1, "bw"), 10, 3),
                              shown(image(1, 0, 0, 1, ""), 10, 3), shown(image(0, 3, 1, 1, "b"), 10, 2),
                              shown(image(2, 0, 1, 1, "w"), 10, 2)}),
                      2, 1, {"rg", "rg", "rg", "rg", "rg"}));
    t.push_back(loads("ImageAtTheLargestOffset",
                      screen(2, 1, {image(0, 0, 2, 1, "rg"), image(65535, 65535, 1, 1, "b")}), 2, 1, {"rg"}));
}

void frameRows(std::vector<GifRow> &t)
{
    // A high-colour still: tiles without delays, each with its own table.
    {
        GifImage left = image(0, 0, 1, 2, "r|g"), right = image(1, 0, 1, 2, "r|g");
        right.localTable = {four[2], four[3]};
        t.push_back(loads("TilesWithoutDelaysAreOneStill", screen(2, 2, {left, right}), 2, 2, {"rb|gw"}));
    }
    // Images without a delay belong to the frame that the next delay ends;
    // the last image ends the last frame.
    t.push_back(loads("ImagesUpToADelayAreOneFrame",
                      screen(2, 1,
                             {shown(image(0, 0, 1, 1, "r"), 0), shown(image(1, 0, 1, 1, "g"), 10),
                              shown(image(0, 0, 1, 1, "b"), 10), image(1, 0, 1, 1, "w")}),
                      2, 1, {"rg", "bg", "bw"}));
    // A looping animation without delays: one image a frame.
    {
        GifFile g = screen(2, 1, {image(0, 0, 2, 1, "rg"), image(0, 0, 1, 1, "b"), image(1, 0, 1, 1, "w")});
        g.loop = true;
        t.push_back(loads("LoopWithoutDelaysIsOneImageAFrame", g, 2, 1, {"rg", "bg", "bw"}));
        g.images[1] = shown(g.images[1], 5);
        t.push_back(loads("LoopWithADelayFollowsTheDelays", g, 2, 1, {"bg", "bw"}));
    }
    // Graphic control extensions apply to the next image only.
    t.push_back(loads(
        "ControlAppliesToTheNextImageOnly",
        screen(2, 1,
               {shown(image(0, 0, 2, 1, "rg"), 10, 0, 0), image(0, 0, 2, 1, "bw"), shown(image(0, 0, 1, 1, "r"), 10)}),
        2, 1, {".g", "rw"}));
    // Empty images draw nothing but count as images.
    t.push_back(loads("EmptyImages",
                      screen(2, 1, {image(0, 0, 2, 1, "rg"), image(1, 0, 0, 0, ""), image(0, 0, 0, 3, "")}), 2, 1,
                      {"rg"}));
    // The end of the file: no trailer, stray bytes, an extension cut short.
    {
        GifFile g = screen(2, 1, {shown(image(0, 0, 2, 1, "rg"), 10), shown(image(1, 0, 1, 1, "b"), 10)});
        g.trailer = false;
        t.push_back(loads("NoTrailer", g, 2, 1, {"rg", "rb"}));
        g.beforeTrailer = {0x00, 0x00, 0x00};
        t.push_back(loads("StrayBytesAfterTheLastImage", g, 2, 1, {"rg", "rb"}));
        g.beforeTrailer = {0x21, 0xF9, 0x04, 0x05};
        t.push_back(loads("ExtensionCutAfterTheLastImage", g, 2, 1, {"rg", "rb"}));
    }
    // Data past the last pixel, without an end code, is left unread.
    {
        GifImage i = image(0, 0, 2, 1, "rg");
        i.codeSize = 2;
        i.data = gifCodes({4, 0, 1, 2, 2, 2}, 2);  // clear, r, g, then codes no pixel needs
        t.push_back(loads("CodesPastTheLastPixel", screen(2, 1, {i}), 2, 1, {"rg"}));
        i.data = gifCodes({0, 1}, 2);  // no clear code first
        t.push_back(loads("NoClearCodeFirst", screen(2, 1, {i}), 2, 1, {"rg"}));
        i.data = gifCodes({4, 0, 6, 4, 1}, 2);  // clear, r, then code 6 (r r) cut to the one pixel left
        i.width = 3;
        i.indices = indicesOf("rrr");
        t.push_back(loads("CodeOnePastTheTable", screen(3, 1, {i}), 3, 1, {"rrr"}));
    }
}

Bytes cutAt(Bytes file, size_t size)
{
    file.resize(size);
    return file;
}

void refusalRows(std::vector<GifRow> &t)
{
    const GifFile still = screen(4, 4, {image(0, 0, 4, 4, "rgbw|wbgr|rgbw|wbgr")});
    const Bytes good = makeGif(still);
    t.push_back(refused("NoSignature", Bytes{'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0}, GifRefusal::notGif));
    t.push_back(refused("CutInTheScreenDescriptor", cutAt(good, 9), GifRefusal::notGif));
    t.push_back(refused("ScreenOfNoWidth", makeGif(screen(0, 4, {image(0, 0, 4, 4, "rgbw|wbgr|rgbw|wbgr")})),
                        GifRefusal::pictureSize));
    t.push_back(refused("ScreenOverThePixelLimit", makeGif(screen(65535, 1025, {image(0, 0, 1, 1, "r")})),
                        GifRefusal::pictureSize));
    t.push_back(refused("NoImage", makeGif(screen(4, 4, {})), GifRefusal::noImage));
    // Cut inside an image: its descriptor, its table, its data.
    const size_t header = 13 + 4 * 3;
    t.push_back(refused("CutInTheImageDescriptor", cutAt(good, header + 5), GifRefusal::imageCut));
    {
        GifImage i = image(0, 0, 4, 4, "rgbw|wbgr|rgbw|wbgr");
        i.localTable = four;
        t.push_back(
            refused("CutInTheLocalTable", cutAt(makeGif(screen(4, 4, {i})), header + 10 + 5), GifRefusal::imageCut));
    }
    t.push_back(refused("CutInTheData", cutAt(good, good.size() - 4), GifRefusal::imageCut));
    t.push_back(refused("CutAfterTheCodeSize", cutAt(good, header + 11), GifRefusal::imageCut));
    // The second image damaged: no frame at all.
    {
        GifFile two = screen(2, 1, {shown(image(0, 0, 2, 1, "rg"), 10), shown(image(0, 0, 2, 1, "bw"), 10)});
        two.images[1].codeSize = 2;
        two.images[1].data = gifCodes({4, 0, 7, 5}, 2);  // code 7 is past the table (6 is next)
        t.push_back(refused("CodePastTheTableInTheSecondFrame", makeGif(two), GifRefusal::imageData));
    }
    const auto data = [](std::vector<int> codes, int codeSize = 2) {
        GifImage i = image(0, 0, 2, 1, "rg");
        i.codeSize = codeSize;
        i.data = gifCodes(codes, codeSize);
        return makeGif(screen(2, 1, {i}));
    };
    t.push_back(refused("CodeAfterAClearThatIsNoLiteral", data({4, 6, 5}), GifRefusal::imageData));
    t.push_back(refused("EndCodeBeforeTheLastPixel", data({4, 0, 5}), GifRefusal::imageData));
    t.push_back(refused("LastSubBlockBeforeTheLastPixel", data({4, 0}), GifRefusal::imageData));
    t.push_back(refused("NothingButClearCodes", data(std::vector<int>(3000, 4)), GifRefusal::imageData));
    {
        GifImage i = image(0, 0, 2, 1, "rg");
        i.data = {0};
        i.codeSize = 2;
        t.push_back(refused("NoDataAtAll", makeGif(screen(2, 1, {i})), GifRefusal::imageData));
    }
    for (int codeSize : {0, 9, 12}) {
        GifImage i = image(0, 0, 2, 1, "rg");
        i.data = {1, 0, 0};
        Bytes file = makeGif(screen(2, 1, {i}));
        file[header + 10] = static_cast<std::uint8_t>(codeSize);  // after the image descriptor
        t.push_back(refused("CodeSize" + std::to_string(codeSize), file, GifRefusal::codeSize));
    }
    // The bounds of one file: 17 frames of a 8192 x 8192 screen (each frame
    // a one-pixel image; 16 are within them, below), and one image of 65535 x
    // 65535 pixels, refused before its data is read.
    {
        GifFile many = screen(8192, 8192, {});
        for (int k = 0; k < 17; ++k)
            many.images.push_back(shown(image(0, 0, 1, 1, "r"), 10));
        t.push_back(refused("SeventeenFramesOfTheLargestScreen", makeGif(many), GifRefusal::tooManyPixels));
        // One more frame than the bound, each an empty image of a looping
        // animation: refused before any is written.
        GifFile loop = screen(1, 1, {image(0, 0, 1, 1, "r")});
        GifImage none;
        none.codeSize = 2;
        none.data = gifCodes({4, 5}, 2);
        loop.images.resize(65537, none);
        loop.loop = true;
        t.push_back(refused("TooManyFrames", makeGif(loop), GifRefusal::tooManyFrames));
        GifImage huge = image(0, 0, 65535, 65535, "");
        huge.data = gifCodes({4, 5}, 2);
        huge.codeSize = 2;
        t.push_back(refused("ImageOfFourGigapixels", makeGif(screen(2, 1, {huge})), GifRefusal::tooManyPixels));
    }
}

std::vector<GifRow> cases()
{
    std::vector<GifRow> t;
    layoutRows(t);
    compositionRows(t);
    frameRows(t);
    refusalRows(t);
    return t;
}

class Gif : public ::testing::TestWithParam<GifRow> {};

TEST_P(Gif, GivesTheFramesOfTheTable) { EXPECT_TRUE(givesFrames(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Files, Gif, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<GifRow> &info) { return info.param.name; });

// Colours come out as the same picture's do from a palette PNG: every value
// of every channel.
TEST(GifColours, AreThoseOfTheSamePictureAsAPalettePng)
{
    SKIP_ON_WINDOWS("compares two loads in-process");
    std::vector<Rgb> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(
            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
    std::vector<std::uint8_t> indices(256);
    for (int i = 0; i < 256; ++i)
        indices[size_t(i)] = static_cast<std::uint8_t>(i);
    GifFile g;
    g.width = 16;
    g.height = 16;
    g.globalTable = table;
    GifImage i;
    i.width = 16;
    i.height = 16;
    i.indices = indices;
    g.images = {i};
    PngFile png;
    png.width = 16;
    png.height = 16;
    png.colourType = 3;
    png.palette = table;
    for (std::uint8_t v : indices)
        png.samples.push_back(v);
    const std::optional<Frames> gif = framesThroughTool(makeGif(g));
    const std::optional<Loaded> fromPng = loadThroughTool(makePng(png), "png");
    ASSERT_TRUE(gif && fromPng);
    ASSERT_EQ(gif->frames.size(), 1u);
    EXPECT_EQ(gif->frames[0], fromPng->pixels);
}

TEST(GifBounds, FramesUpToTheBoundAreWithinThem)
{
    GifFile loop = screen(1, 1, {image(0, 0, 1, 1, "r")});
    GifImage none;
    none.codeSize = 2;
    none.data = gifCodes({4, 5}, 2);
    loop.images.resize(65536, none);
    loop.loop = true;
    GifHeader header;
    ASSERT_EQ(parseGif(makeGif(loop), header), GifRefusal::none);
    EXPECT_EQ(header.frames, 65536u);
}

TEST(GifBounds, SixteenFramesOfTheLargestScreenAreWithinThem)
{
    GifFile many = screen(8192, 8192, {});
    for (int k = 0; k < 16; ++k)
        many.images.push_back(shown(image(0, 0, 1, 1, "r"), 10));
    GifHeader header;
    ASSERT_EQ(parseGif(makeGif(many), header), GifRefusal::none);
    EXPECT_EQ(header.frames, 16u);
    EXPECT_EQ(header.width, 8192u);
}

// --- the program, in a list ------------------------------------------------

Bytes walkCycle()
{
    return makeGif(screen(2, 1,
                          {shown(image(0, 0, 2, 1, "rg"), 10, 1), shown(image(0, 0, 2, 1, "bw"), 10, 1),
                           shown(image(1, 0, 1, 1, "r"), 10, 1)}));
}

TEST(GifInAList, AStillIsOneOutputNamedAsEveryFormatsAre)
{
    TempDir dir;
    writeFile(dir / "logo.GIF", makeGif(screen(2, 1, {image(0, 0, 2, 1, "rg")})));
    const RunResult r = runTool(dir.path(), {"./", "logo.GIF"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"logo.GIF.bmp"});
    EXPECT_TRUE(outputIs(dir / "temp/logo.GIF.bmp", 2, 1, pixelsOf("rg")));
}

TEST(GifInAList, AnAnimationIsOneOutputAFrameNumberedFromOne)
{
    TempDir dir;
    writeFile(dir / "frames/walk.gif", walkCycle());
    writeFile(dir / "frames/stand.bmp", bmp24(1, 1, {four[3]}));
    const RunResult r = runTool(dir.path(), {"frames/", "walk.gif", "stand"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listDir(dir / "temp"),
              (std::vector<std::string>{"stand.bmp", "walk.gif_dec1.bmp", "walk.gif_dec2.bmp", "walk.gif_dec3.bmp"}));
    EXPECT_TRUE(outputIs(dir / "temp/walk.gif_dec1.bmp", 2, 1, pixelsOf("rg")));
    EXPECT_TRUE(outputIs(dir / "temp/walk.gif_dec2.bmp", 2, 1, pixelsOf("bw")));
    EXPECT_TRUE(outputIs(dir / "temp/walk.gif_dec3.bmp", 2, 1, pixelsOf("br")));
}

TEST(GifInAList, ADamagedAnimationWritesNoFrameAndReplacesNothing)
{
    TempDir dir;
    Bytes damaged = walkCycle();
    damaged.resize(damaged.size() - 6);  // inside the last image's data
    writeFile(dir / "walk.gif", damaged);
    const Bytes before = bmp24(1, 1, {four[0]});
    writeFile(dir / "temp/walk.gif_dec1.bmp", before);
    const RunResult r = runTool(dir.path(), {"./", "walk.gif", "never"}, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, nl(notFound("./walk.gif.bmp")));
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk.gif_dec1.bmp"});
    EXPECT_EQ(readFile(dir / "temp/walk.gif_dec1.bmp"), before);
}

TEST(GifInAList, AFrameThatCannotBeWrittenStopsTheRestAndTheRun)
{
    TempDir dir;
    writeFile(dir / "walk.gif", walkCycle());
    writeFile(dir / "temp/walk.gif_dec2.bmp/in-the-way", {});  // a folder where frame 2 goes
    const RunResult r = runTool(dir.path(), {"./", "walk.gif"}, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, nl(notWritten("temp/walk.gif_dec2.bmp", "there is a folder of that name")));
    EXPECT_TRUE(outputIs(dir / "temp/walk.gif_dec1.bmp", 2, 1, pixelsOf("rg")));
    EXPECT_FALSE(exists(dir / "temp/walk.gif_dec3.bmp"));
}

}  // namespace
