// Sequences with damaged, modern and impossible frames, through the binary.
#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

// Runs the tool on numbered frames in a temporary folder, feeding its prompts through standard
// input, then checks the printed text and the files in temp. One test mixes sound, damaged and
// oversized frames to show where a sequence ends; the other plants a bad file where the output
// goes.
const std::string dialogue = intro + numberPrompt;

TEST(DamagedFrames, DamagedRleConvertsWhatItHoldsAndTheRunGoesOn)
{
    TempDir dir;
    const auto pal = testPalette();
    writeFile(dir / "walk1.bmp", bmpRle8(4, 2, pal, {1, 1, 1, 1, 2, 2, 2, 2}));
    // Bottom row: a run far past the width. Top row: a delta below the last
    // row before its pixels, with no end-of-bitmap.
    writeFile(dir / "walk2.bmp", bmpRle8Stream(4, 2, pal, {200, 3, 0, 0, 1, 4, 0, 2, 0, 9, 2, 5}));
    // ImageMagick-style: 13 wide, each row encodes a 14th pad pixel.
    Bytes padded;
    // Each row encodes 10 + 4 = 14 pixels for a width of 13, so the last index 7 must be dropped,
    // not carried into the next row.
    for (int row = 0; row < 7; ++row)
        padded.insert(padded.end(), {10, 6, 4, 7, 0, 0});
    padded.insert(padded.end(), {0, 1});
    writeFile(dir / "walk3.bmp", bmpRle8Stream(13, 7, pal, padded));
    BmpFile v5;
    v5.headerSize = 124;
    v5.width = 2;
    v5.height = 1;
    v5.data = rows24(2, 1, {{10, 20, 30}, {40, 50, 60}});
    writeFile(dir / "walk4.bmp", makeBmp(v5));
    BmpFile impossible = v5;
    impossible.headerSize = 40;
    // 65537 x 65536 is 2^32 + 65536 pixels, which a 32-bit product would wrap to a plausible
    // 65536.
    impossible.width = 65537;
    impossible.height = 65536;
    writeFile(dir / "walk5.bmp", makeBmp(impossible));
    // A sound frame after the refused one must stay unconverted, because the sequence ends at
    // walk5.
    writeFile(dir / "walk6.bmp", bmp24(1, 1, {{1, 2, 3}}));

    const RunResult r = runTool(dir.path(), {}, "walk\n1\n");

    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("walk05.bmp") + completed));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const Rgb c0 = paletteThrough16(pal[0]), c3 = paletteThrough16(pal[3]), c4 = paletteThrough16(pal[4]);
    // Top row first: one pixel of index 4, then index 0 where the stream set nothing. The run of
    // 200 fills just the four bottom pixels.
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec2.bmp", 4, 2, {c4, c0, c0, c0, c3, c3, c3, c3}));
    std::vector<Rgb> row13;
    for (int x = 0; x < 13; ++x)
        row13.push_back(paletteThrough16(pal[x < 10 ? 6 : 7]));
    std::vector<Rgb> want3;
    for (int y = 0; y < 7; ++y)
        want3.insert(want3.end(), row13.begin(), row13.end());
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec3.bmp", 13, 7, want3));
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec4.bmp", 2, 1, {through16({10, 20, 30}), through16({40, 50, 60})}));
    EXPECT_EQ(listDir(dir / "temp"),
              (std::vector<std::string>{"walk_dec1.bmp", "walk_dec2.bmp", "walk_dec3.bmp", "walk_dec4.bmp"}));
}

TEST(DamagedFrames, OutputWithAnImpossibleHeaderIsReplacedWithoutAQuestion)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", bmp24(1, 1, {{1, 2, 3}}));
    BmpFile impossible;
    impossible.width = 1;
    // Claims 2^28 rows over four bytes of data.
    impossible.height = 1 << 28;
    impossible.data = {0, 0, 0, 0};
    writeFile(dir / "temp/walk_dec1.bmp", makeBmp(impossible));
    // The input holds no answer for an overwrite question.
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("walk02.bmp") + completed));
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec1.bmp", 1, 1, {through16({1, 2, 3})}));
}

} // namespace
