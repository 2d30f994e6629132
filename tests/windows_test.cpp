// Cases that exist only where the tool runs on Windows: its file system
// replaces files by other rules, names are case-blind, and "\" separates
// folders as well as "/". Run against the .exe only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "bmp_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

const std::string dialogue = intro + numberPrompt;

Bytes solid(Rgb c) { return bmp24(2, 2, {c, c, c, c}); }
::testing::AssertionResult isSolid(const std::string &path, Rgb source)
{
    const Rgb want = through16(source);
    return outputIs(path, 2, 2, {want, want, want, want});
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!windowsBuild())
            GTEST_SKIP() << "these cases need the Windows build (SPRITECONV_TARGET=windows)";
    }
};

TEST_F(Windows, ExistingOutputIsReplacedWholeWithNothingLeftBeside)
{
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "src/jump.bmp", solid({40, 50, 60}));
    writeFile(dir / "temp/walk.bmp", bmp24(40, 40, std::vector<Rgb>(1600, Rgb{1, 1, 1})));
    writeFile(dir / "temp/jump.bmp", Bytes{'j', 'u', 'n', 'k'});
    const RunResult r = runTool(dir.path(), {"src/", "walk", "jump"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_TRUE(isSolid(dir / "temp/jump.bmp", {40, 50, 60}));
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{"jump.bmp", "walk.bmp"}));
}

TEST_F(Windows, ReadOnlyOutputIsLeftAsItWasAndStopsTheRun)
{
    // Windows refuses to replace a read-only file; the tool reports it as
    // any other failed write.
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({10, 20, 30}));
    const Bytes old = solid({1, 1, 1});
    writeFile(dir / "temp/walk_dec1.bmp", old);
    chmod((dir / "temp/walk_dec1.bmp").c_str(), 0444);
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + warning("temp/walk_dec1.bmp") + notWritten("temp/walk_dec1.bmp", "the file is read-only")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(readFile(dir / "temp/walk_dec1.bmp"), old);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec1.bmp"});
}

TEST_F(Windows, FileNamedTempInAnyCaseStopsTheRun)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
    writeFile(dir / "TEMP", Bytes{'x'});
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notWritten("temp/walk_dec1.bmp", "temp is not a folder")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"TEMP", "walk1.bmp"}));
}

TEST_F(Windows, FolderNamedTempInAnotherCaseTakesTheOutputs)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
    writeFile(dir / "Temp/keep.txt", Bytes{'k'});
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("walk02.bmp") + completed));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "Temp/walk_dec1.bmp", {5, 6, 7}));
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"Temp", "walk1.bmp"}));
}

TEST_F(Windows, MissingFolderUnderTempNamedWithABackslashIsMade)
{
    TempDir dir;
    writeFile(dir / "frames/walk1.bmp", solid({5, 6, 7}));
    const RunResult r = runTool(dir.path(), {}, "frames\\walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("frames\\walk02.bmp") + completed));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"frames"});
    EXPECT_TRUE(isSolid(dir / "temp/frames/walk_dec1.bmp", {5, 6, 7}));
}

TEST_F(Windows, FolderUnderTempNamedWithABackslashTakesTheOutputs)
{
    TempDir dir;
    writeFile(dir / "frames/walk1.bmp", solid({5, 6, 7}));
    writeFile(dir / "frames/walk2.bmp", solid({8, 9, 10}));
    writeFile(dir / "temp/frames/keep.txt", Bytes{'k'});
    const RunResult r = runTool(dir.path(), {}, "frames\\walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("frames\\walk03.bmp") + completed));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/frames/walk_dec1.bmp", {5, 6, 7}));
    EXPECT_TRUE(isSolid(dir / "temp/frames/walk_dec2.bmp", {8, 9, 10}));
    EXPECT_EQ(listDir(dir / "temp/frames"), (std::vector<std::string>{"keep.txt", "walk_dec1.bmp", "walk_dec2.bmp"}));
}

TEST_F(Windows, NamesThatStayInTempAreWrittenThere)
{
    // A leading separator doubles the one after "temp"; Windows reads
    // "sub." as "sub"; a folder with letters among its dots and spaces is
    // an ordinary folder. Only names that could leave "temp" are refused.
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "src/jump.bmp", solid({40, 50, 60}));
    writeFile(dir / "src/sub/idle.bmp", solid({70, 80, 90}));
    writeFile(dir / "src/. a/run.bmp", solid({15, 25, 35}));
    std::filesystem::create_directories(dir / "temp/sub");
    std::filesystem::create_directories(dir / "temp/. a");
    const RunResult r = runTool(dir.path(), {"src/", "/walk", "\\jump", "sub./idle", ". a/run"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_TRUE(isSolid(dir / "temp/jump.bmp", {40, 50, 60}));
    EXPECT_TRUE(isSolid(dir / "temp/sub/idle.bmp", {70, 80, 90}));
    EXPECT_TRUE(isSolid(dir / "temp/. a/run.bmp", {15, 25, 35}));
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{". a", "jump.bmp", "sub", "walk.bmp"}));
}

TEST_F(Windows, FolderThatWindowsWouldMakeUnderAnotherNameIsNotMade)
{
    // Windows drops every trailing dot and space of the last name it is
    // given, but only one trailing dot of a folder between others: making
    // "temp/b " would make "temp/b", which the output, written through
    // "b ", never uses. Each source is where Windows reads its name.
    struct Case {
        std::string name, source;
    };
    for (const Case &c : {Case{"b /walk", "b /walk"}, Case{"b /c/walk", "b /c/walk"}, Case{"b ./walk", "b /walk"},
                          Case{"c../walk", "c./walk"}}) {
        TempDir dir;
        writeFile(dir / ("src/" + c.source + ".bmp"), solid({10, 20, 30}));
        const RunResult r = runTool(dir.path(), {"src/", c.name}, "");
        const std::string folder = "temp/" + c.name.substr(0, c.name.find('/'));
        EXPECT_EQ(r.out, nl(notWritten("temp/" + c.name + ".bmp", "there is no folder " + folder))) << c.name;
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(Windows, AnswersTypedWithWindowsLineEndsReadAsTheyDoElsewhere)
{
    // Standard input is in text mode: a file of answers saved by a Windows
    // editor gives the same run.
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
    writeFile(dir / "temp/walk_dec1.bmp", solid({1, 1, 1}));
    const RunResult r = runTool(dir.path(), {}, "walk\r\n1\r\n1\r\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + warning("temp/walk_dec1.bmp") + notFound("walk02.bmp") + completed));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk_dec1.bmp", {5, 6, 7}));
}

TEST_F(Windows, PathsLongerThan260CharactersConvert)
{
    // The tool opens, renames and removes files through Windows' wide calls,
    // which Wine and long-path-aware programs (the manifest says so; Windows
    // 10 and later, with long paths enabled) take at any length. Under Wine
    // the narrow calls stop at 260 characters, and a part file could be
    // made there that could then be neither renamed nor removed.
    const std::string folder = std::string(100, 'a') + "/" + std::string(100, 'b');
    const std::string name(120, 'c');  // temp/a.../b.../c....bmp: 330 characters, its part file about 350
    TempDir dir;
    writeFile(dir / ("src/" + folder + "/" + name + ".bmp"), solid({10, 20, 30}));
    writeFile(dir / ("temp/" + folder + "/" + name + ".bmp"), solid({1, 1, 1}));
    const RunResult r = runTool(dir.path(), {"src/", folder + "/" + name}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / ("temp/" + folder + "/" + name + ".bmp"), {10, 20, 30}));
    EXPECT_EQ(listDir(dir / ("temp/" + folder)), std::vector<std::string>{name + ".bmp"});
}

struct Device {
    const char *label;
    const char *name;
};

class DeviceName : public ::testing::TestWithParam<Device> {
protected:
    void SetUp() override
    {
        if (!windowsBuild())
            GTEST_SKIP() << "these cases need the Windows build (SPRITECONV_TARGET=windows)";
    }
};

TEST_P(DeviceName, IsNeverAFrameNorAnOutput)
{
    // NUL, CON and the like name devices in every folder and with any
    // extension: never read as a picture (CON would wait for the keyboard)
    // and never written, even when a file of that name is in the folder.
    const std::string name = GetParam().name;
    TempDir dir;
    writeFile(dir / ("src/" + name + ".bmp"), solid({1, 2, 3}));
    writeFile(dir / "src/after.bmp", solid({1, 2, 3}));
    const RunResult r = runTool(dir.path(), {"src/", name, "after"}, "");
    EXPECT_EQ(r.out, nl(notFound("src/" + name + ".bmp")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
}

TEST_P(DeviceName, AsAnOutputIsNotWritten)
{
    // The prefix is glued to the name, so the source x<name> is an ordinary
    // file while the output temp/<name>.bmp is the device.
    const std::string name = GetParam().name;
    TempDir dir;
    writeFile(dir / ("x" + name + ".bmp"), solid({1, 2, 3}));
    const RunResult r = runTool(dir.path(), {"x", name}, "");
    EXPECT_EQ(r.out, nl(notWritten("temp/" + name + ".bmp", "Windows reads that name as a device")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
}

// COM and LPT with a superscript digit are devices as well; Wine writes
// them as files, so only the tool's own check keeps them out.
INSTANTIATE_TEST_SUITE_P(Windows, DeviceName,
                         ::testing::Values(Device{"nul", "nul"}, Device{"con", "con"}, Device{"CON", "CON"},
                                           Device{"aux", "aux"}, Device{"prn", "prn"}, Device{"com1", "com1"},
                                           Device{"lpt1", "lpt1"}, Device{"COM9", "COM9"},
                                           Device{"COMsup1", "COM\u00b9"}, Device{"comSup2", "com\u00b2"},
                                           Device{"COMsup3", "COM\u00b3"}, Device{"LPTsup1", "LPT\u00b9"},
                                           Device{"lptSup2", "lpt\u00b2"}, Device{"LPTsup3", "LPT\u00b3"},
                                           Device{"NulBeforeAnExtension", "nul.txt"},
                                           Device{"COMsup1BeforeSpaces", "COM\u00b9  .x"}),
                         [](const ::testing::TestParamInfo<Device> &info) { return std::string(info.param.label); });

// Names that only look like devices are ordinary files.
TEST_F(Windows, NamesThatOnlyLookLikeDevicesAreOrdinaryFiles)
{
    TempDir dir;
    const std::vector<std::string> names = {"com10", "COM\u2074", "lpt", "console", "nul_", "auxi", "COM\u00b9x"};
    for (const std::string &name : names)
        writeFile(dir / ("src/" + name + ".bmp"), solid({1, 2, 3}));
    std::vector<std::string> args = {"src/"};
    args.insert(args.end(), names.begin(), names.end());
    const RunResult r = runTool(dir.path(), args, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> outputs;
    for (const std::string &name : names)
        outputs.push_back(name + ".bmp");
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(listDir(dir / "temp"), outputs);
}

} // namespace
