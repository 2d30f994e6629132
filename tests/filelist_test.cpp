// File-list mode: a prefix, then names; each name becomes temp/<name>.bmp.
#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

#include "bmp_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

Bytes solid(Rgb c) { return bmp24(3, 2, std::vector<Rgb>(6, c)); }
::testing::AssertionResult isSolid(const std::string &path, Rgb source)
{
    return outputIs(path, 3, 2, std::vector<Rgb>(6, through16(source)));
}

TEST(FileList, PrefixAloneMakesTempAndNothingElse)
{
    TempDir dir;
    const RunResult r = runTool(dir.path(), {"frames/"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(exists(dir / "temp"));
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"temp"});
}

TEST(FileList, ConvertsEachNameFromThePrefixGluedToIt)
{
    TempDir dir;
    writeFile(dir / "frameswalk.bmp", solid({10, 20, 30}));   // prefix "frames" has no separator
    writeFile(dir / "framesjump.bmp", solid({70, 80, 90}));
    writeFile(dir / "framesjump.bmp.bmp", solid({1, 1, 1}));  // never looked at
    const RunResult r = runTool(dir.path(), {"frames", "walk", "jump.bmp"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{"jump.bmp.bmp", "walk.bmp"}));
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_TRUE(isSolid(dir / "temp/jump.bmp.bmp", {70, 80, 90}));
}

unsigned permissions(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(FileList, NewOutputsGetOrdinaryPermissionsAndReplacedOnesKeepTheirs)
{
    SKIP_ON_WINDOWS("Windows files have no Unix permissions");
    TempDir dir;
    writeFile(dir / "src/new.bmp", solid({10, 20, 30}));
    writeFile(dir / "src/old.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/old.bmp", solid({1, 1, 1}));
    chmod((dir / "temp/old.bmp").c_str(), 0600);
    const mode_t mask = umask(0);
    umask(mask);
    const RunResult r = runTool(dir.path(), {"src/", "new", "old"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(permissions(dir / "temp/new.bmp"), 0666u & ~mask);
    EXPECT_EQ(permissions(dir / "temp/old.bmp"), 0600u);
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{"new.bmp", "old.bmp"}));
}

TEST(FileList, SameNameTwiceAndAnExistingOutputAreReplacedWithoutAQuestion)
{
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));
    const RunResult r = runTool(dir.path(), {"src/", "walk", "walk"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk.bmp"});
}

TEST(FileList, MissingNameStopsTheRunAndKeepsEarlierOutputs)
{
    TempDir dir;
    writeFile(dir / "src/a.bmp", solid({10, 20, 30}));
    writeFile(dir / "src/c.bmp", solid({10, 20, 30}));
    const RunResult r = runTool(dir.path(), {"src/", "a", "b", "c"}, "");
    EXPECT_EQ(r.out, nl(notFound("src/b.bmp")));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"a.bmp"});
}

TEST(FileList, FailedWriteStopsTheRunAndKeepsEarlierOutputs)
{
    TempDir dir;
    for (const char *n : {"src/a.bmp", "src/sub/b.bmp", "src/c.bmp"})
        writeFile(dir / n, solid({10, 20, 30}));
    // A file where the output's folder would be made.
    writeFile(dir / "temp/sub", Bytes{'k'});
    const RunResult r = runTool(dir.path(), {"src/", "a", "sub/b", "c"}, "");
    EXPECT_EQ(r.out, nl(notWritten("temp/sub/b.bmp")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{"a.bmp", "sub"}));
    EXPECT_EQ(readFile(dir / "temp/sub"), Bytes{'k'});
}

TEST(FileList, OutputThatIsAFolderIsAFailedWriteAndTheFolderStays)
{
    TempDir dir;
    writeFile(dir / "src/a.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/a.bmp/inside.txt", Bytes{'k'});
    const RunResult r = runTool(dir.path(), {"src/", "a"}, "");
    EXPECT_EQ(r.out, nl(notWritten("temp/a.bmp")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(readFile(dir / "temp/a.bmp/inside.txt"), Bytes{'k'});
}

TEST(FileList, RewritesASourceInPlaceAsAnUncompressedCopy)
{
    // On Windows "temp\" names the same folder as "temp/": the source is
    // read whole before its uncompressed copy replaces it either way.
    std::vector<std::string> prefixes{"temp/"};
    if (windowsBuild())
        prefixes.push_back("temp\\");
    for (const std::string &prefix : prefixes) {
        TempDir dir;
        const auto pal = testPalette();
        const auto idx = testIndices(13, 5);
        writeFile(dir / "temp/walk.bmp", bmpRle8(13, 5, pal, idx));
        const RunResult r = runTool(dir.path(), {prefix, "walk"}, "");
        EXPECT_EQ(r.out, "") << prefix;
        EXPECT_EQ(r.status, 0) << prefix;
        std::vector<Rgb> want;
        for (const Rgb &c : colours(pal, idx))
            want.push_back(paletteThrough16(c));
        EXPECT_TRUE(outputIs(dir / "temp/walk.bmp", 13, 5, want)) << prefix;
        EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk.bmp"}) << prefix;
    }
}

TEST(FileList, FailedInPlaceRewriteLeavesTheSourceUntouched)
{
    SKIP_ON_WINDOWS("Windows has no file-size limit to make a write fail part way");
    TempDir dir;
    const Bytes source = bmpRle8(64, 64, testPalette(), testIndices(64, 64));
    writeFile(dir / "temp/walk.bmp", source);
    RunOptions limit;
    limit.fileSizeLimit = 4096;  // the uncompressed copy needs 12342 bytes
    const RunResult r = runTool(dir.path(), {"temp/", "walk"}, "", limit);
    EXPECT_EQ(r.out, nl(notWritten("temp/walk.bmp")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(readFile(dir / "temp/walk.bmp"), source);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk.bmp"});
}

TEST(FileList, ConcurrentRunsOnTheSameOutputNeverFailWithoutCause)
{
    // One run writes temp/f1.bmp over and over while another reads it with
    // the prefix temp/ and rewrites it in place, each a few hundred times:
    // every read finds the file and every write lands. Windows refuses to
    // open or to replace a file that another process holds without sharing,
    // which each run does for a moment.
    const int rounds = 300;
    TempDir dir;
    writeFile(dir / "src/f1.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/f1.bmp", solid({10, 20, 30}));
    std::vector<std::string> writer{"src/"};
    std::vector<std::string> reader{windowsBuild() ? "temp\\" : "temp/"};
    for (int i = 0; i < rounds; ++i) {
        writer.push_back("f1");
        reader.push_back("f1");
    }
    RunResult written;
    std::thread other([&] { written = runTool(dir.path(), writer, ""); });
    const RunResult read = runTool(dir.path(), reader, "");
    other.join();
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(read.out, "");
    EXPECT_EQ(read.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/f1.bmp", {10, 20, 30}));
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"f1.bmp"});
}

// Names in scripts other than the user's code page, a character outside
// the 16-bit range among them. On Windows the program runs in UTF-8, so
// that each reaches the file system whole and is printed as it was given.
struct ScriptName {
    const char *label;
    std::string name;
};

class NamesInAnyScript : public ::testing::TestWithParam<ScriptName> {};

TEST_P(NamesInAnyScript, AreReadWrittenAndNamedAsGiven)
{
    const std::string name = GetParam().name;
    TempDir dir;
    writeFile(dir / ("src/" + name + ".bmp"), solid({10, 20, 30}));
    writeFile(dir / ("src/" + name + "2.bmp"), solid({40, 50, 60}));
    writeFile(dir / ("temp/" + name + "2.bmp"), Bytes{'o', 'l', 'd'});
    const RunResult r = runTool(dir.path(), {"src/", name, name + "2", name + "3"}, "");
    EXPECT_EQ(r.out, nl(notFound("src/" + name + "3.bmp")));
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(isSolid(dir / ("temp/" + name + ".bmp"), {10, 20, 30}));
    EXPECT_TRUE(isSolid(dir / ("temp/" + name + "2.bmp"), {40, 50, 60}));
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{name + ".bmp", name + "2.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Names, NamesInAnyScript,
                         ::testing::Values(ScriptName{"Chinese", "走"}, ScriptName{"Japanese", "歩きスプライト"},
                                           ScriptName{"Korean", "걷기"}, ScriptName{"Cyrillic", "ходьба"},
                                           ScriptName{"Greek", "βάδισμα"}, ScriptName{"Arabic", "مشي"},
                                           ScriptName{"Hebrew", "הליכה"}, ScriptName{"Devanagari", "चलना"},
                                           ScriptName{"Thai", "เดิน"}, ScriptName{"LatinWithMarks", "Gänge_ñ_ø"},
                                           ScriptName{"Emoji", "🚶‍♀️"}, ScriptName{"Mixed", "走_бег_β"}),
                         [](const ::testing::TestParamInfo<ScriptName> &info) { return std::string(info.param.label); });

} // namespace
