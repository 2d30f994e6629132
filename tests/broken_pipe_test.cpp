// A standard output whose reader has gone (`spriteconv | head`, once head
// has ended) is a failed write like any other: the run goes on, converts
// what it would have converted, and says by its status that its text was
// lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "tool_run.h"

namespace {

Bytes solid(Rgb c) { return bmp24(2, 2, std::vector<Rgb>(4, c)); }

struct ReaderGoneCase {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> sources;  // each a 2 x 2 picture of its own colour
    std::vector<std::string> outputs;  // what temp holds afterwards, sorted
};

class ReaderGone : public ::testing::TestWithParam<ReaderGoneCase> {};

TEST_P(ReaderGone, FailsTheRunAndConvertsAllTheSame)
{
    const ReaderGoneCase &c = GetParam();
    TempDir dir;
    std::vector<Rgb> colours;
    for (std::size_t i = 0; i < c.sources.size(); ++i) {
        colours.push_back(Rgb{static_cast<std::uint8_t>(40 * i + 10), 80, 120});
        writeFile(dir / c.sources[i], solid(colours.back()));
    }
    RunOptions options;
    options.outputReaderGone = true;
    const RunResult r = runTool(dir.path(), c.args, c.input, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(listDir(dir / "temp"), c.outputs);
    for (std::size_t i = 0; i < c.outputs.size(); ++i)
        EXPECT_TRUE(outputIs(dir / ("temp/" + c.outputs[i]), 2, 2, std::vector<Rgb>(4, through16(colours[i]))));
}

INSTANTIATE_TEST_SUITE_P(
    BrokenPipe, ReaderGone,
    ::testing::Values(
        // The banner is written before the first frame is looked at.
        ReaderGoneCase{"Dialogue", {}, "walk\n1\n", {"walk1.bmp", "walk2.bmp"}, {"walk_dec1.bmp", "walk_dec2.bmp"}},
        // The overwrite question is answered though nobody could read it.
        ReaderGoneCase{
            "DialogueOverwriting", {}, "walk\n1\n1\n", {"walk1.bmp", "temp/walk_dec1.bmp"}, {"walk_dec1.bmp"}},
        // Only the not-found line is printed, at the end.
        ReaderGoneCase{"FileList", {"./", "a", "b", "c"}, "", {"a.bmp", "b.bmp"}, {"a.bmp", "b.bmp"}},
        ReaderGoneCase{"Help", {"--help"}, "", {}, {}}),
    [](const ::testing::TestParamInfo<ReaderGoneCase> &info) { return std::string(info.param.name); });

}  // namespace
