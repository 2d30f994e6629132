// A picture's colours come from its own file alone: an index past the
// file's colour table is black, whatever files the run converted before it
// (in a list, in a sequence, and in a sequence run again over its outputs).
#include <gtest/gtest.h>

#include "other_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

const Rgb first{200, 30, 40}, second{20, 180, 60}, loud{250, 5, 128};
const std::vector<Rgb> loudPalette(256, loud);

// 3x1 pictures of indices 0, 1 and one past the two colours their files give.
Bytes shortBmp() { return bmp8(3, 1, {first, second}, {0, 1, 5}); }

Bytes shortTga()
{
    TgaFile s;
    s.imageType = 1;
    s.mapType = 1;
    s.mapLength = 2;
    s.map = {first.b, first.g, first.r, second.b, second.g, second.r};
    s.width = 3;
    s.height = 1;
    s.bits = 8;
    s.data = {0, 1, 5};
    return makeTga(s);
}

// No palette after the pixels: the header's entries, then black.
Bytes shortPcx()
{
    PcxFile s;
    s.width = 3;
    s.height = 1;
    s.headerPalette = {first, second};
    s.lines = {{0, 1, 20}};
    return makePcx(s);
}

const std::vector<Rgb> shortShown = {paletteThrough16(first), paletteThrough16(second), {0, 0, 0}};

// Files that leave the working palette full of other colours.
Bytes loudBmp() { return bmp8(1, 1, loudPalette, {0}); }
Bytes trueColourBmp() { return bmp24(1, 1, {{1, 2, 3}}); }

Bytes loudTga()
{
    TgaFile s;
    s.imageType = 1;
    s.mapType = 1;
    s.mapLength = 256;
    for (int i = 0; i < 256; ++i)
        s.map.insert(s.map.end(), {loud.b, loud.g, loud.r});
    s.width = 1;
    s.height = 1;
    s.bits = 8;
    s.data = {0};
    return makeTga(s);
}

Bytes loudPcx() { return makePcx8(1, 1, loudPalette, {0}); }

struct Named {
    std::string name;
    Bytes file;
};

struct CrossCase {
    std::string name;
    Named before, picture;
};

std::vector<CrossCase> crossCases()
{
    const std::vector<Named> pictures = {{"short.bmp", shortBmp()}, {"short.tga", shortTga()}, {"short.pcx", shortPcx()}};
    const std::vector<Named> before = {{"loud.bmp", loudBmp()}, {"true.bmp", trueColourBmp()}, {"loud.tga", loudTga()},
                                       {"loud.pcx", loudPcx()}};
    std::vector<CrossCase> t;
    for (const Named &p : pictures)
        for (const Named &b : before) {
            std::string name = b.name + "_then_" + p.name;
            for (char &c : name)
                if (c == '.')
                    c = '_';
            t.push_back({name, b, p});
        }
    return t;
}

void PrintTo(const CrossCase &c, std::ostream *os) { *os << c.name; }

class AfterAnotherFile : public ::testing::TestWithParam<CrossCase> {};

TEST_P(AfterAnotherFile, InAListThePictureShowsItsOwnColoursAndBlack)
{
    const CrossCase &c = GetParam();
    TempDir alone, after;
    for (const TempDir *dir : {&alone, &after}) {
        writeFile(*dir / ("src/" + c.before.name), c.before.file);
        writeFile(*dir / ("src/" + c.picture.name), c.picture.file);
    }
    const RunResult a = runTool(alone.path(), {"src/", c.picture.name}, "");
    const RunResult b = runTool(after.path(), {"src/", c.before.name, c.picture.name}, "");
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.out, "");
    EXPECT_EQ(b.status, 0);
    const std::string output = "temp/" + c.picture.name + ".bmp";
    EXPECT_TRUE(outputIs(alone / output, 3, 1, shortShown));
    EXPECT_TRUE(outputIs(after / output, 3, 1, shortShown));
    EXPECT_EQ(readFile(alone / output), readFile(after / output));
}

INSTANTIATE_TEST_SUITE_P(Files, AfterAnotherFile, ::testing::ValuesIn(crossCases()),
                         [](const ::testing::TestParamInfo<CrossCase> &info) { return info.param.name; });

const std::string dialogue = intro + numberPrompt;

// The second run answers 1 to each overwrite question, and first loads each
// existing output to ask it: a true-colour picture, as every output is.
TEST(InASequence, AFrameShowsTheSameColoursAfterAnyFrameAndInARunAgain)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", loudBmp());
    writeFile(dir / "walk2.bmp", shortBmp());
    const RunResult r1 = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r1.out, dialogue + notFound("walk03.bmp") + completed));
    EXPECT_EQ(r1.status, 0);
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec2.bmp", 3, 1, shortShown));
    const Bytes firstRun = readFile(dir / "temp/walk_dec2.bmp");

    const RunResult r2 = runTool(dir.path(), {}, "walk\n1\n1\n1\n");
    EXPECT_TRUE(printedThenPaused(r2.out, dialogue + warning("temp/walk_dec1.bmp") + warning("temp/walk_dec2.bmp") +
                                              notFound("walk03.bmp") + completed));
    EXPECT_EQ(r2.status, 0);
    EXPECT_EQ(readFile(dir / "temp/walk_dec2.bmp"), firstRun);
}

TEST(InASequence, TheFirstFrameShowsTheSameColoursInARunAgain)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", shortBmp());
    const RunResult r1 = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r1.out, dialogue + notFound("walk02.bmp") + completed));
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec1.bmp", 3, 1, shortShown));
    const Bytes firstRun = readFile(dir / "temp/walk_dec1.bmp");

    const RunResult r2 = runTool(dir.path(), {}, "walk\n1\n1\n");
    EXPECT_TRUE(printedThenPaused(r2.out, dialogue + warning("temp/walk_dec1.bmp") + notFound("walk02.bmp") + completed));
    EXPECT_EQ(readFile(dir / "temp/walk_dec1.bmp"), firstRun);
}

} // namespace
