// Names whose extension is none of the tool's: nothing loads from them,
// whatever the file holds. The image library reads names as UTF-8, so bytes
// that are "another extension" to the tool (a stray byte after "bmp", an
// overlong spelling of a letter or of the dot) can read as ".bmp", ".tga",
// ".lbm" or ".pcx" to it; a path handed to the library would run its reader
// on a file no check has seen. The Windows build reads names in UTF-8,
// which no such byte can reach it in: there each byte is given as the
// character it is in a Western code page ("seg.bmp\x80" becomes "seg.bmp"
// and a euro sign), which must load nothing either.
#include <gtest/gtest.h>

#include "in_process.h"
#include "other_fixture.h"
#include "png_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

// A well-formed 2x1 PBM with a two-colour map, which the library's LBM reader loads.
const Bytes lbm{'F', 'O', 'R', 'M', 0, 0, 0, 56, 'P', 'B', 'M', ' ',
                'B', 'M', 'H', 'D', 0, 0, 0, 20, 0, 2, 0, 1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0, 1,
                'C', 'M', 'A', 'P', 0, 0, 0, 6, 9, 8, 7, 6, 5, 4,
                'B', 'O', 'D', 'Y', 0, 0, 0, 2, 0, 1};

Bytes tga24()
{
    TgaFile s;
    s.width = 2;
    s.height = 1;
    s.data = tgaPixels24(2, 1, {{9, 8, 7}, {6, 5, 4}});
    return makeTga(s);
}

Bytes png24()
{
    PngFile s;
    s.width = 2;
    s.height = 1;
    s.samples = {9, 8, 7, 6, 5, 4};
    return makePng(s);
}

struct ForeignName {
    std::string label;
    std::string name;  // as stored on disk, byte for byte
    Bytes file;        // a picture the library's reader for the look-alike extension loads
};

std::vector<ForeignName> names()
{
    const Bytes bmp = bmp24(2, 1, {{9, 8, 7}, {6, 5, 4}});
    const Bytes pcx = makePcx24(2, 1, {{9, 8, 7}, {6, 5, 4}});
    return {
        {"BmpThenStrayByte", "seg.bmp\x80", bmp},
        {"TgaThenStrayByte", "seg.tga\x80", tga24()},
        {"PcxThenStrayByte", "seg.pcx\x80", pcx},
        {"LbmThenStrayByte", "seg.lbm\x80", lbm},
        {"PngThenStrayByte", "seg.png\x80", png24()},
        {"OverlongB", "seg.\xC1\xA2mp", bmp},
        {"OverlongT", "seg.\xC1\xB4ga", tga24()},
        {"OverlongL", "seg.\xC1\xAC" "bm", lbm},
        {"OverlongP", "seg.\xC1\xB0" "cx", pcx},
        {"OverlongDotBmp", "seg\xC0\xAE" "bmp", bmp},
        {"OverlongDotTga", "seg\xC0\xAEtga", tga24()},
        {"OverlongDotLbm", "seg\xC0\xAElbm", lbm},
    };
}

const char inProcess[] = "in-process: loads with the Linux build's library, which the Windows run does not test";

class ForeignNames : public ::testing::TestWithParam<ForeignName> {};

TEST_P(ForeignNames, LoadNothingInProcess)
{
    SKIP_ON_WINDOWS(inProcess);
    TempDir dir;
    writeFile(dir / GetParam().name, GetParam().file);
    EXPECT_FALSE(loadFileThroughTool(dir / GetParam().name).has_value());
}

TEST_P(ForeignNames, EndAListAsNotFoundAndWriteNothing)
{
    TempDir dir;
    const std::string name = GetParam().name;
    writeFile(dir / ("src/" + hostName(name)), GetParam().file);
    const RunResult r = runTool(dir.path(), {"src/", hostName(name)}, "");
    EXPECT_EQ(r.out, nl(notFound("src/" + hostName(name) + ".bmp")));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Names, ForeignNames, ::testing::ValuesIn(names()),
                         [](const ::testing::TestParamInfo<ForeignName> &info) { return info.param.label; });

// The same pictures load under their own extensions, so the refusals above
// come from the names alone.
TEST(ForeignNamesControl, ThePicturesLoadUnderTheToolsOwnExtensions)
{
    SKIP_ON_WINDOWS(inProcess);
    EXPECT_TRUE(loadThroughTool(bmp24(2, 1, {{9, 8, 7}, {6, 5, 4}}), "bmp").has_value());
    EXPECT_TRUE(loadThroughTool(tga24(), "tga").has_value());
    EXPECT_TRUE(loadThroughTool(makePcx24(2, 1, {{9, 8, 7}, {6, 5, 4}}), "pcx").has_value());
    EXPECT_TRUE(loadThroughTool(png24(), "png").has_value());
}

} // namespace
