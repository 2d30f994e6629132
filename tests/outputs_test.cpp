// Where outputs go and how they replace what is there: only inside "temp",
// never through a symbolic link, under any name the file system allows,
// cleaning up after a killed run, and failing plainly at a file size limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bmp_fixture.h"
#include "part_files.h"
#include "texts.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

Bytes solid(Rgb c) { return bmp24(3, 2, std::vector<Rgb>(6, c)); }
::testing::AssertionResult isSolid(const std::string &path, Rgb source)
{
    return outputIs(path, 3, 2, std::vector<Rgb>(6, through16(source)));
}
// An RLE source: rewriting it would change its bytes.
Bytes compressed() { return bmpRle8(13, 5, testPalette(), testIndices(13, 5)); }

void makeFolder(const std::string &path) { fs::create_directories(path); }

unsigned permissions(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool isSymbolicLink(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// --- outputs stay in "temp" -------------------------------------------------

struct ClimbCase {
    const char *name;
    std::vector<std::string> args;  // run in dir/work; frames in dir and dir/work
    std::string output;
};

class ClimbingOut : public ::testing::TestWithParam<ClimbCase> {};

TEST_P(ClimbingOut, IsAFailedWriteAndTouchesNothing)
{
    const ClimbCase &c = GetParam();
    TempDir dir;
    const std::string work = dir / "work";
    const Bytes source = compressed();
    writeFile(dir / "walk1.bmp", source);
    writeFile(work + "/walk.bmp", source);
    writeFile(work + "/src/walk.bmp", source);
    makeFolder(work + "/src/sub");
    makeFolder(work + "/temp/sub");

    const RunResult r = runTool(work, c.args, "");

    EXPECT_EQ(r.out, notWritten(c.output));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"walk1.bmp", "work"}));
    EXPECT_EQ(listDir(work), (std::vector<std::string>{"src", "temp", "walk.bmp"}));
    EXPECT_EQ(listDir(work + "/temp"), std::vector<std::string>{"sub"});
    EXPECT_EQ(listDir(work + "/temp/sub"), std::vector<std::string>{});
    EXPECT_EQ(readFile(dir / "walk1.bmp"), source);
    EXPECT_EQ(readFile(work + "/walk.bmp"), source);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClimbingOut,
    ::testing::Values(ClimbCase{"IntoTheCurrentFolder", {"./", "../walk1"}, "temp/../walk1.bmp"},
                      ClimbCase{"ThreeFoldersUp", {"src/sub/", "../../../walk1"}, "temp/../../../walk1.bmp"},
                      ClimbCase{"OverItsOwnSource", {"temp/", "../walk"}, "temp/../walk.bmp"},
                      ClimbCase{"OutAndBackIn", {"src/", "sub/../walk"}, "temp/sub/../walk.bmp"}),
    [](const ::testing::TestParamInfo<ClimbCase> &info) { return std::string(info.param.name); });

TEST(Outputs, SourcesAboveTheCurrentFolderAndNamesWithDotsAreFine)
{
    TempDir dir;
    writeFile(dir / "frames/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "frames/..run.bmp", solid({40, 50, 60}));
    writeFile(dir / "frames/jump...bmp", solid({70, 80, 90}));
    makeFolder(dir / "work");
    const RunResult r = runTool(dir / "work", {"../frames/", "walk", "..run", "jump.."}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir / "work/temp"), (std::vector<std::string>{"..run.bmp", "jump...bmp", "walk.bmp"}));
    EXPECT_TRUE(isSolid(dir / "work/temp/walk.bmp", {10, 20, 30}));
    EXPECT_TRUE(isSolid(dir / "work/temp/..run.bmp", {40, 50, 60}));
    EXPECT_TRUE(isSolid(dir / "work/temp/jump...bmp", {70, 80, 90}));
}

TEST(Outputs, ASequenceWhoseNameClimbsOutStopsAtItsFirstFrame)
{
    TempDir dir;
    const std::string work = dir / "work";
    writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
    writeFile(dir / "walk2.bmp", solid({5, 6, 7}));
    makeFolder(work);
    const RunResult r = runTool(work, {}, "../walk\n1\n");
    EXPECT_EQ(r.out, intro + numberPrompt + notWritten("temp/../walk_dec1.bmp"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(work), std::vector<std::string>{"temp"});
    EXPECT_EQ(listDir(work + "/temp"), std::vector<std::string>{});
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"walk1.bmp", "walk2.bmp", "work"}));
}

// --- symbolic links -----------------------------------------------------

struct LinkCase {
    const char *name;
    std::string target;  // what temp/walk.bmp points to, relative to temp
};

class OutputThatIsALink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(OutputThatIsALink, IsReplacedByTheOutputWithTheUsualPermissions)
{
    TempDir dir;
    const Bytes kept = solid({1, 1, 1});
    writeFile(dir / "kept.bmp", kept);
    chmod((dir / "kept.bmp").c_str(), 0751);
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    makeFolder(dir / "temp");
    ASSERT_EQ(symlink(GetParam().target.c_str(), (dir / "temp/walk.bmp").c_str()), 0);
    const mode_t saved = umask(022);  // so that the usual permissions differ from /dev/zero's
    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "");
    umask(saved);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(isSymbolicLink(dir / "temp/walk.bmp"));
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_EQ(permissions(dir / "temp/walk.bmp"), 0644u);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk.bmp"});
    EXPECT_EQ(readFile(dir / "kept.bmp"), kept);
    EXPECT_EQ(permissions(dir / "kept.bmp"), 0751u);
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"kept.bmp", "src", "temp"}));
}

INSTANTIATE_TEST_SUITE_P(Targets, OutputThatIsALink,
                         ::testing::Values(LinkCase{"ToAFile", "../kept.bmp"}, LinkCase{"ToADevice", "/dev/zero"},
                                           LinkCase{"ToNothing", "../missing.bmp"},
                                           LinkCase{"ToAFolder", "../src"}),
                         [](const ::testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

TEST(Outputs, RewritingALinkedSourceInPlaceLeavesTheLinkedFileAlone)
{
    TempDir dir;
    const Bytes source = compressed();
    writeFile(dir / "frames/walk.bmp", source);
    makeFolder(dir / "temp");
    ASSERT_EQ(symlink("../frames/walk.bmp", (dir / "temp/walk.bmp").c_str()), 0);
    const RunResult r = runTool(dir.path(), {"temp/", "walk"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(isSymbolicLink(dir / "temp/walk.bmp"));
    EXPECT_EQ(readOutput(dir / "temp/walk.bmp").error, "");
    EXPECT_EQ(readFile(dir / "frames/walk.bmp"), source);
}

TEST(Outputs, TempThatIsALinkToAFolderIsUsedAsTheFolder)
{
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    makeFolder(dir / "elsewhere");
    ASSERT_EQ(symlink("elsewhere", (dir / "temp").c_str()), 0);
    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSymbolicLink(dir / "temp"));
    EXPECT_TRUE(isSolid(dir / "elsewhere/walk.bmp", {10, 20, 30}));
}

TEST(Outputs, TempThatIsALinkToNothingIsAFailedWrite)
{
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    ASSERT_EQ(symlink("missing", (dir / "temp").c_str()), 0);
    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "");
    EXPECT_EQ(r.out, notWritten("temp/walk.bmp"));
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(isSymbolicLink(dir / "temp"));
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"src", "temp"}));
}

// --- long names -----------------------------------------------------------

std::string repeated(const std::string &piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct LongName {
    const char *name;
    std::string base;  // the output is base + ".bmp"
};

const std::vector<LongName> longNames = {
    {"Ascii251", repeated("a", 251)},            // a 255-byte output name, the most there can be
    {"Euro83", repeated("\xe2\x82\xac", 83)},     // 249 bytes of three-byte characters
    {"Mixed", "x" + repeated("\xc3\xa9", 124)},  // 249 bytes, two-byte characters at an odd offset
};

class LongNames : public ::testing::TestWithParam<LongName> {};

TEST_P(LongNames, AnExistingOutputIsReplaced)
{
    const std::string base = GetParam().base;
    TempDir dir;
    writeFile(dir / ("src/" + base + ".bmp"), solid({10, 20, 30}));
    writeFile(dir / ("temp/" + base + ".bmp"), solid({1, 1, 1}));
    const RunResult r = runTool(dir.path(), {"src/", base}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / ("temp/" + base + ".bmp"), {10, 20, 30}));
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{base + ".bmp"});
}

TEST_P(LongNames, ASourceIsRewrittenInPlace)
{
    const std::string base = GetParam().base;
    TempDir dir;
    writeFile(dir / ("temp/" + base + ".bmp"), compressed());
    const RunResult r = runTool(dir.path(), {"temp/", base}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readOutput(dir / ("temp/" + base + ".bmp")).error, "");
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{base + ".bmp"});
}

INSTANTIATE_TEST_SUITE_P(Names, LongNames, ::testing::ValuesIn(longNames),
                         [](const ::testing::TestParamInfo<LongName> &info) { return std::string(info.param.name); });

bool isCharacterBoundary(const std::string &text, std::size_t at)
{
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

TEST(PartFileNames, AlwaysFitAndNeverCutACharacter)
{
    for (const std::string &piece : {std::string("a"), std::string("\xc3\xa9"), std::string("\xe2\x82\xac"),
                                     std::string("\xf0\x9f\x98\x80")}) {
        for (std::size_t bytes = 1; bytes <= 255; ++bytes) {
            std::string output = repeated(piece, bytes / piece.size() + 1).substr(0, bytes);
            while (!isCharacterBoundary(output, output.size()))
                output.pop_back();
            if (output.empty())
                continue;
            for (int attempt : {0, 99, 999}) {
                const std::string part = partFileName(output, attempt);
                SCOPED_TRACE(output + " -> " + part);
                EXPECT_LE(part.size(), 255u);
                EXPECT_TRUE(isPartFileName(part));
                // The name shows whose part file it is: the output's own name,
                // or as much of it as fits, cut between characters.
                const std::size_t shown = std::min(output.size(), part.size() - 1);
                std::size_t same = 0;
                while (same < shown && part[1 + same] == output[same])
                    ++same;
                EXPECT_GT(same, 0u);
                EXPECT_TRUE(isCharacterBoundary(output, same));
            }
        }
    }
}

TEST(PartFileNames, LongNamesThatShareABeginningGetPartNamesOfTheirOwn)
{
    const std::string common = repeated("a", 240);
    EXPECT_NE(partFileName(common + "1.bmp", 0), partFileName(common + "2.bmp", 0));
    EXPECT_EQ(partFileName(common + "1.bmp", 0), partFileName(common + "1.bmp", 0));
}

TEST(PartFileNames, OnlyNamesOfTheirShapeArePartFiles)
{
    for (const char *name : {".walk.bmp.123-0.part", ".w.1-2.part", ".walk.bmp.notes", "walk.bmp.1-0.part",
                             ".walk.bmp.1-x.part", ".walk.bmp.-0.part", ".walk.bmp.1-.part", "..1-0.part",
                             ".walk.bmp.1-0.part~", ".walk.bmp.10.part"}) {
        const std::string n = name;
        const bool expected = n == ".walk.bmp.123-0.part" || n == ".w.1-2.part";
        EXPECT_EQ(isPartFileName(n), expected) << n;
    }
}

// --- part files left by a killed run -----------------------------------------

class Leftovers : public ::testing::TestWithParam<bool> {};

TEST_P(Leftovers, AreRemovedByTheNextRunAndNothingElseIs)
{
    const bool outputExists = GetParam();
    const std::string longOutput = repeated("\xe2\x82\xac", 83) + ".bmp";
    // Names as a run that has since ended would have used (this process holds no lock on them).
    const std::vector<std::string> leftovers = {partFileName("walk.bmp", 0), partFileName("walk.bmp", 1),
                                                ".walk.bmp.4194304-0.part", partFileName(longOutput, 0),
                                                partFileName("other.bmp", 0)};
    const std::vector<std::string> others = {".walk.bmp.notes", "walk.part", ".walk.bmp.1-x.part", "notes.txt"};
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    for (const std::string &name : leftovers)
        writeFile(dir / ("temp/" + name), solid({1, 1, 1}));
    // One that was to replace a write-only output and took its permissions.
    chmod((dir / ("temp/" + leftovers[1])).c_str(), 0200);
    for (const std::string &name : others)
        writeFile(dir / ("temp/" + name), Bytes{'k', 'e', 'e', 'p'});
    if (outputExists)
        writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));

    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "");

    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    std::vector<std::string> expected = others;
    expected.push_back("walk.bmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listDir(dir / "temp"), expected);
    for (const std::string &name : others)
        EXPECT_EQ(readFile(dir / ("temp/" + name)), (Bytes{'k', 'e', 'e', 'p'}));
}

INSTANTIATE_TEST_SUITE_P(WhenTheOutput, Leftovers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Exists" : "IsNew");
                         });

TEST(Outputs, APartFileThatARunningWriterHoldsIsLeftAlone)
{
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));
    const std::string held = dir / "temp/.walk.bmp.77-0.part";
    const Bytes inProgress = solid({2, 2, 2});
    writeFile(held, inProgress);
    // Held the way a writer holds its part file while it lives.
    const int fd = open(held.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "");
    close(fd);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{".walk.bmp.77-0.part", "walk.bmp"}));
    EXPECT_EQ(readFile(held), inProgress);
}

// --- a file size limit ----------------------------------------------------

struct LimitCase {
    const char *name;
    bool outputExists;
};

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimit, FailsTheWriteInsteadOfEndingTheRun)
{
    TempDir dir;
    writeFile(dir / "src/big.bmp", bmp24(40, 40, std::vector<Rgb>(1600, Rgb{9, 8, 7})));  // 4854 bytes out
    const Bytes old = solid({1, 1, 1});
    if (GetParam().outputExists)
        writeFile(dir / "temp/big.bmp", old);
    RunOptions limit;
    limit.fileSizeLimit = 1024;  // `ulimit -f 1`
    const RunResult r = runTool(dir.path(), {"src/", "big"}, "", limit);
    EXPECT_EQ(r.out, notWritten("temp/big.bmp"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    if (GetParam().outputExists) {
        EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"big.bmp"});
        EXPECT_EQ(readFile(dir / "temp/big.bmp"), old);
    } else {
        EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, FileSizeLimit,
                         ::testing::Values(LimitCase{"New", false}, LimitCase{"Replaced", true}),
                         [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

} // namespace
