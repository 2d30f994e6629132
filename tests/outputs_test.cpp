// Where outputs go and how they replace what is there: only inside "temp",
// never through a symbolic link, under any name the file system allows,
// cleaning up after a killed run, and failing plainly at a file size limit.
// Under the Windows build the names follow Windows' rules, and the cases
// that need Unix (links, permissions, locks, limits) are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    std::string why;  // the reason the tool gives
    // Windows rows: a frame the source name reaches there (as the Linux file
    // Wine finds, under work/src), and a folder under work/temp where the
    // output would land if it were written.
    bool windowsOnly = false;
    std::string frame;
    std::string landing;
};

void PrintTo(const ClimbCase &c, std::ostream *os) { *os << c.name; }

class ClimbingOut : public ::testing::TestWithParam<ClimbCase> {};

TEST_P(ClimbingOut, IsAFailedWriteAndTouchesNothing)
{
    const ClimbCase &c = GetParam();
    if (c.windowsOnly && !windowsBuild())
        GTEST_SKIP() << "only Windows reads this name as leaving its folder (see NamesOnlyWindowsRefusesAreWrittenOnLinux)";
    TempDir dir;
    const std::string work = dir / "work";
    const Bytes source = compressed();
    writeFile(dir / "walk1.bmp", source);
    writeFile(work + "/walk.bmp", source);
    writeFile(work + "/src/walk.bmp", source);
    makeFolder(work + "/src/sub");
    makeFolder(work + "/temp/sub");
    if (!c.frame.empty())
        writeFile(work + "/src/" + c.frame, source);
    std::vector<std::string> inTemp{"sub"};
    if (!c.landing.empty()) {
        makeFolder(work + "/temp/" + c.landing);
        inTemp.push_back(c.landing);
        std::sort(inTemp.begin(), inTemp.end());
    }

    const RunResult r = runTool(work, c.args, "");

    EXPECT_EQ(r.out, nl(notWritten(c.output, c.why)));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"walk1.bmp", "work"}));
    EXPECT_EQ(listDir(work), (std::vector<std::string>{"src", "temp", "walk.bmp"}));
    EXPECT_EQ(listDir(work + "/temp"), inTemp);
    for (const std::string &folder : inTemp)
        EXPECT_EQ(listDir(work + "/temp/" + folder), std::vector<std::string>{}) << folder;
    EXPECT_EQ(readFile(dir / "walk1.bmp"), source);
    EXPECT_EQ(readFile(work + "/walk.bmp"), source);
}

const char climbs[] = "the name leads out of temp";
const char dotsAndSpaces[] = "Windows reads a folder name of dots and spaces as another folder";
const char colon[] = "Windows reads a colon as a drive or a stream";

ClimbCase anywhere(const char *name, std::vector<std::string> args, std::string output)
{
    return ClimbCase{name, std::move(args), std::move(output), climbs, false, "", ""};
}

ClimbCase onWindows(const char *name, std::vector<std::string> args, std::string output, std::string why,
                    std::string frame, std::string landing)
{
    return ClimbCase{name, std::move(args), std::move(output), std::move(why), true, std::move(frame),
                     std::move(landing)};
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClimbingOut,
    ::testing::Values(anywhere("IntoTheCurrentFolder", {"./", "../walk1"}, "temp/../walk1.bmp"),
                      anywhere("ThreeFoldersUp", {"src/sub/", "../../../walk1"}, "temp/../../../walk1.bmp"),
                      anywhere("OverItsOwnSource", {"temp/", "../walk"}, "temp/../walk.bmp"),
                      anywhere("OutAndBackIn", {"src/", "sub/../walk"}, "temp/sub/../walk.bmp")),
    [](const ::testing::TestParamInfo<ClimbCase> &info) { return std::string(info.param.name); });

// Names Windows reads its own way. Each frame is where Wine finds the
// source; each landing is where the output went before these names were
// refused (".. " and ". ." as folders of temp, the colon as part of a name,
// the stream of a file "C" on NTFS, a folder "C:" under Wine).
INSTANTIATE_TEST_SUITE_P(
    WindowsNames, ClimbingOut,
    ::testing::Values(onWindows("DotsThenASpace", {"src/", ".. /walk"}, "temp/.. /walk.bmp", dotsAndSpaces, ".. /walk.bmp", ".. "),
                      // Windows drops one trailing dot of a folder name: ". ." is read as ". ".
                      onWindows("DotSpaceDot", {"src/", ". ./walk"}, "temp/. ./walk.bmp", dotsAndSpaces, ". /walk.bmp", ". "),
                      // "..." is read as "..", which the file system then refuses.
                      onWindows("ThreeDots", {"src/x", ".../walk"}, "temp/.../walk.bmp", dotsAndSpaces, "x../walk.bmp", ""),
                      onWindows("DriveLetter", {"src/", "C:walk"}, "temp/C:walk.bmp", colon, "C:walk.bmp", ""),
                      onWindows("DriveFolder", {"src/", "C:/walk"}, "temp/C:/walk.bmp", colon, "C:/walk.bmp", "C:"),
                      onWindows("Stream", {"src/", "walk:x"}, "temp/walk:x.bmp", colon, "walk:x.bmp", "")),
    [](const ::testing::TestParamInfo<ClimbCase> &info) { return std::string(info.param.name); });

// The same names are plain names on Linux, written where they say.
TEST(Outputs, NamesOnlyWindowsRefusesAreWrittenOnLinux)
{
    SKIP_ON_WINDOWS("these names are refused there (the WindowsNames rows)");
    TempDir dir;
    const std::vector<std::string> names{".. /walk", ". ./walk", ".../walk", "C:walk", "C:/walk", "walk:x"};
    std::vector<std::string> args{"src/"};
    for (const std::string &name : names) {
        writeFile(dir / ("src/" + name + ".bmp"), solid({10, 20, 30}));
        const std::string::size_type slash = name.find('/');
        if (slash != std::string::npos)
            makeFolder(dir / ("temp/" + name.substr(0, slash)));
        args.push_back(name);
    }
    const RunResult r = runTool(dir.path(), args, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    for (const std::string &name : names)
        EXPECT_TRUE(isSolid(dir / ("temp/" + name + ".bmp"), {10, 20, 30})) << name;
}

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
    // A picture where the output would land: the tool never offers to
    // overwrite what lies outside temp, nor looks at it.
    const Bytes outside = solid({1, 1, 1});
    writeFile(work + "/walk_dec1.bmp", outside);
    const RunResult r = runTool(work, {}, "../walk\n1\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, intro + numberPrompt + notWritten("temp/../walk_dec1.bmp", climbs)));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(work), (std::vector<std::string>{"temp", "walk_dec1.bmp"}));
    EXPECT_EQ(listDir(work + "/temp"), std::vector<std::string>{});
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"walk1.bmp", "walk2.bmp", "work"}));
    EXPECT_EQ(readFile(work + "/walk_dec1.bmp"), outside);
}

// --- folders that an output name holds ----------------------------------------

// Everything below path, sorted, relative to it; folders end in "/".
std::vector<std::string> treeBelow(const std::string &path)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.push_back(fs::relative(it->path(), path).string() + (it->is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

struct FolderCase {
    const char *name;
    std::vector<std::string> args;  // a list run; none for the dialogue, typed `typed`
    std::string typed;
    std::string printed;            // after the dialogue's prompts, before its pause
    int status;
    std::vector<std::string> tree;  // below temp afterwards
    std::string fileInTemp;         // a file made there first, in a folder's place
    bool windowsOnly = false;
};

void PrintTo(const FolderCase &c, std::ostream *os) { *os << c.name; }

FolderCase listRun(const char *name, std::vector<std::string> args, std::string printed, int status,
                   std::vector<std::string> tree, std::string fileInTemp = "")
{
    return FolderCase{name, std::move(args), "", std::move(printed), status, std::move(tree), std::move(fileInTemp)};
}

FolderCase sequence(const char *name, std::string typed, std::string printed, int status,
                    std::vector<std::string> tree, std::string fileInTemp = "")
{
    return FolderCase{name, {}, std::move(typed), std::move(printed), status, std::move(tree), std::move(fileInTemp)};
}

class FoldersInNames : public ::testing::TestWithParam<FolderCase> {};

// The frames: frames/run/walk1-2, frames/idle/stand1, frames/€/walk1, and
// an empty frames/new. "@" in a name or typed text is the run's folder.
TEST_P(FoldersInNames, AreMadeInsideTempAsTheOutputsNeedThem)
{
    const FolderCase &c = GetParam();
    if (c.windowsOnly && !windowsBuild())
        GTEST_SKIP() << "only Windows reads a backslash as a folder separator";
    TempDir dir;
    const auto at = [&](std::string text) {
        const std::string::size_type mark = text.find('@');
        return mark == std::string::npos ? text : text.replace(mark, 1, dir.path());
    };
    for (const char *frame : {"frames/run/walk1.bmp", "frames/run/walk2.bmp", "frames/idle/stand1.bmp",
                              "frames/\xe2\x82\xac/walk1.bmp"})
        writeFile(dir / frame, solid({10, 20, 30}));
    makeFolder(dir / "frames/new");
    if (!c.fileInTemp.empty())
        writeFile(dir / ("temp/" + c.fileInTemp), Bytes{'k'});
    std::vector<std::string> args;
    for (const std::string &arg : c.args)
        args.push_back(at(arg));

    const RunResult r = runTool(dir.path(), args, at(c.typed));

    const std::string printed = at(c.printed);
    if (c.args.empty())
        EXPECT_TRUE(printedThenPaused(r.out, intro + numberPrompt + printed));
    else
        EXPECT_EQ(r.out, nl(printed));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(treeBelow(dir / "temp"), c.tree);
    for (const std::string &name : c.tree)
        if (name.back() != '/' && name != c.fileInTemp) {
            EXPECT_TRUE(isSolid(dir / ("temp/" + name), {10, 20, 30})) << name;
        }
    if (!c.fileInTemp.empty()) {
        EXPECT_EQ(readFile(dir / ("temp/" + c.fileInTemp)), Bytes{'k'});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FoldersInNames,
    ::testing::Values(
        listRun("AGlobOverSeveralFolders",
                {"./", "frames/run/walk1.bmp", "frames/run/walk2.bmp", "frames/idle/stand1.bmp"}, "", 0,
                {"frames/", "frames/idle/", "frames/idle/stand1.bmp.bmp", "frames/run/", "frames/run/walk1.bmp.bmp",
                 "frames/run/walk2.bmp.bmp"}),
        listRun("NamesWithoutExtensionsBelowAPrefix", {"frames/", "run/walk1", "\xe2\x82\xac/walk1"}, "", 0,
                {"run/", "run/walk1.bmp", "\xe2\x82\xac/", "\xe2\x82\xac/walk1.bmp"}),
        sequence("ASequenceBelowFolders", "frames/run/walk\n1\n", notFound("frames/run/walk03.bmp") + completed, 0,
                 {"frames/", "frames/run/", "frames/run/walk_dec1.bmp", "frames/run/walk_dec2.bmp"}),
        // Only an output about to be written gets its folders.
        listRun("AMissingSourceMakesNone", {"./", "frames/run/walk1", "frames/idle/missing"},
                notFound("./frames/idle/missing.bmp"), 255, {"frames/", "frames/run/", "frames/run/walk1.bmp"}),
        sequence("AMissingFirstFrameMakesNone", "frames/idle/walk\n1\n", notFound("frames/idle/walk01.bmp") + completed,
                 0, {}),
        // A component that is a file fails that write, as it always has.
        listRun("AFileInAFoldersPlaceFailsTheWrite", {"./", "frames/run/walk1.bmp"},
                notWritten("temp/frames/run/walk1.bmp.bmp", "temp/frames is not a folder"), 255, {"frames"}, "frames"),
        sequence("AFileInAFoldersPlaceStopsTheSequence", "frames/run/walk\n1\n",
                 notWritten("temp/frames/run/walk_dec1.bmp", "temp/frames/run is not a folder"), 255, {"frames/", "frames/run"}, "frames/run"),
        // Names that climb out or begin at the root are not written, and
        // nothing is made for them.
        listRun("ANameThatClimbsOutMakesNone", {"./", "frames/new/../run/walk1.bmp"},
                notWritten("temp/frames/new/../run/walk1.bmp.bmp", climbs), 255, {}),
        sequence("ASequenceThatClimbsOutMakesNone", "frames/new/../run/walk\n1\n",
                 notWritten("temp/frames/new/../run/walk_dec1.bmp", climbs), 255, {}),
        listRun("AnAbsoluteNameMakesNone", {"", "@/frames/run/walk1.bmp"},
                notWritten("temp/@/frames/run/walk1.bmp.bmp", "no folders are made for an absolute name"), 255, {}),
        listRun("ANameFromTheRootBelowThePrefixMakesNone", {"./", "/frames/run/walk1.bmp"},
                notWritten("temp//frames/run/walk1.bmp.bmp", "no folders are made for an absolute name"), 255, {}),
        sequence("AnAbsoluteSequenceMakesNone", "@/frames/run/walk\n1\n", notWritten("temp/@/frames/run/walk_dec1.bmp", "no folders are made for an absolute name"),
                 255, {}),
        FolderCase{"BackslashesAreFoldersOnWindows",
                   {"./", "frames\\run\\walk1.bmp"},
                   "",
                   "",
                   0,
                   {"frames/", "frames/run/", "frames/run/walk1.bmp.bmp"},
                   "",
                   true}),
    [](const ::testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

TEST(Outputs, FoldersMadeForOutputsHaveTheModeOfTemp)
{
    SKIP_ON_WINDOWS("Windows folders have no Unix permissions");
    TempDir dir;
    writeFile(dir / "frames/run/walk1.bmp", solid({10, 20, 30}));
    const mode_t mask = umask(027);
    const RunResult r = runTool(dir.path(), {"./", "frames/run/walk1"}, "");
    umask(mask);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(permissions(dir / "temp"), 0750u);
    EXPECT_EQ(permissions(dir / "temp/frames"), 0750u);
    EXPECT_EQ(permissions(dir / "temp/frames/run"), 0750u);
}

TEST(Outputs, AFailedWriteLeavesTheFoldersItMadeEmpty)
{
    SKIP_ON_WINDOWS("Windows has no file-size limit to make a write fail part way");
    TempDir dir;
    writeFile(dir / "frames/run/big.bmp", bmp24(40, 40, std::vector<Rgb>(1600, Rgb{9, 8, 7})));  // 4854 bytes out
    RunOptions limit;
    limit.fileSizeLimit = 1024;
    const RunResult r = runTool(dir.path(), {"./", "frames/run/big"}, "", limit);
    EXPECT_EQ(r.out, notWritten("temp/frames/run/big.bmp", "a file size limit is reached"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(treeBelow(dir / "temp"), (std::vector<std::string>{"frames/", "frames/run/"}));
}

// --- symbolic links -----------------------------------------------------

const char symbolicLinks[] = "Windows has no Unix symbolic links: Wine follows them itself, and Windows' own need privileges";

struct LinkCase {
    const char *name;
    std::string target;  // what temp/walk.bmp points to, relative to temp
};

class OutputThatIsALink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(OutputThatIsALink, IsReplacedByTheOutputWithTheUsualPermissions)
{
    SKIP_ON_WINDOWS(symbolicLinks);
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
    SKIP_ON_WINDOWS(symbolicLinks);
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
    SKIP_ON_WINDOWS(symbolicLinks);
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
    SKIP_ON_WINDOWS(symbolicLinks);
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    ASSERT_EQ(symlink("missing", (dir / "temp").c_str()), 0);
    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "");
    EXPECT_EQ(r.out, notWritten("temp/walk.bmp", "temp is a link that leads nowhere"));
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

// A name is at most 255 bytes of UTF-8 here and 255 characters on Windows,
// where the tool reads names in the ANSI code page: there Euro83 is 87
// characters, no limit case, and under Wine its part file's name would
// exceed the Linux file system's 255 bytes, a limit no Windows file system has.
bool isALimitCaseHere(const std::string &base)
{
    return !windowsBuild() ||
           std::all_of(base.begin(), base.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
const char notALimitCase[] = "a 255-byte UTF-8 name is no limit case on Windows, which counts characters";

TEST_P(LongNames, AnExistingOutputIsReplaced)
{
    const std::string base = GetParam().base;
    if (!isALimitCaseHere(base))
        GTEST_SKIP() << notALimitCase;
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
    if (!isALimitCaseHere(base))
        GTEST_SKIP() << notALimitCase;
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

// Part file names are checked in-process, on this build's own code.
const char inProcess[] = "in-process: the Linux build's own part file names, checked by the Linux run";

bool isCharacterBoundary(const std::string &text, std::size_t at)
{
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

TEST(PartFileNames, AlwaysFitAndNeverCutACharacter)
{
    SKIP_ON_WINDOWS(inProcess);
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
    SKIP_ON_WINDOWS(inProcess);
    const std::string common = repeated("a", 240);
    EXPECT_NE(partFileName(common + "1.bmp", 0), partFileName(common + "2.bmp", 0));
    EXPECT_EQ(partFileName(common + "1.bmp", 0), partFileName(common + "1.bmp", 0));
}

TEST(PartFileNames, OnlyNamesOfTheirShapeArePartFiles)
{
    SKIP_ON_WINDOWS(inProcess);
    for (const char *name : {".walk.bmp.123-0.part", ".w.1-2.part", ".walk.bmp.notes", "walk.bmp.1-0.part",
                             ".walk.bmp.1-x.part", ".walk.bmp.-0.part", ".walk.bmp.1-.part", "..1-0.part",
                             ".walk.bmp.1-0.part~", ".walk.bmp.10.part"}) {
        const std::string n = name;
        const bool expected = n == ".walk.bmp.123-0.part" || n == ".w.1-2.part";
        EXPECT_EQ(isPartFileName(n), expected) << n;
    }
}

// --- part files left by a killed run -----------------------------------------

// Who runs the tool: the suite's own user, and an ordinary one, whom file
// permissions bind (CI runs the suite as root, whom they do not).
enum class Runner { suiteUser, ordinaryUser };

void PrintTo(Runner who, std::ostream *os) { *os << (who == Runner::ordinaryUser ? "an ordinary user" : "the suite's user"); }

class Leftovers : public ::testing::TestWithParam<Runner> {
protected:
    void SetUp() override
    {
        if (GetParam() != Runner::ordinaryUser)
            return;
        if (geteuid() != 0)
            GTEST_SKIP() << "the suite's own user is an ordinary one: the rows as that user are these";
        const std::string why = whyNoOrdinaryUser();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    RunOptions asRunner() const
    {
        RunOptions options;
        options.ordinaryUser = GetParam() == Runner::ordinaryUser;
        return options;
    }
};

// A part file name as a run that has ended would have left it. Windows'
// clean-up spares the names of running processes, and this process's own
// number may be one of Wine's there (Windows also ignores its low two bits),
// so the name carries a number that no process has: above Linux's largest,
// and far above those Wine hands out.
// Part files are in a folder of their own beside their outputs.
const std::string parts = std::string(partsFolderName) + "/";

std::string endedRunPart(const std::string &output, int attempt)
{
    std::string name = partFileName(output, attempt);
    const std::string own = "." + std::to_string(getpid()) + "-";
    return name.replace(name.rfind(own), own.size(), ".4194308-");
}

TEST_P(Leftovers, AreRemovedByTheNextRunAndNothingElseIs)
{
    for (const bool outputExists : {false, true}) {
        SCOPED_TRACE(outputExists ? "when the output exists" : "when the output is new");
        const std::string longOutput = repeated("\xe2\x82\xac", 83) + ".bmp";
        // Names as a run that has since ended would have used (this process holds no lock on them).
        const std::vector<std::string> leftovers = {endedRunPart("walk.bmp", 0), endedRunPart("walk.bmp", 1),
                                                    ".walk.bmp.4194304-0.part"};
        // Files that are not leftovers of walk.bmp: names of other shapes, other
        // outputs' part files (".walk" and "walk.bmp.bmp" among them), and
        // part-shaped names such as a user's own ".notes.txt.999999-7.part".
        const std::vector<std::string> others = {".walk.bmp.notes", "walk.part", ".walk.bmp.1-x.part", "notes.txt",
                                                 partFileName("other.bmp", 0), partFileName(longOutput, 0),
                                                 ".x.123-0.part", ".notes.txt.999999-7.part", ".walk.123-0.part",
                                                 "..walk.bmp.5-0.part", ".walk.bmp.bmp.5-0.part"};
        TempDir dir;
        writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
        for (const std::string &name : leftovers)
            writeFile(dir / ("temp/" + parts + name), solid({1, 1, 1}));
        // One that was to replace a write-only output and took its permissions.
        const std::string writeOnly = dir / ("temp/" + parts + leftovers[1]);
        chmod(writeOnly.c_str(), 0200);
        // Wine reaches a file only through the Unix permissions of the user who
        // runs it: a file that user cannot read is one the Windows build cannot
        // delete, and it stays; the run goes on all the same. On Linux only the
        // folder's permissions count, so it goes for any user.
        const bool staysThere = windowsBuild() && access(writeOnly.c_str(), R_OK) != 0;
        for (const std::string &name : others)
            writeFile(dir / ("temp/" + parts + name), Bytes{'k', 'e', 'e', 'p'});
        // Neither a folder nor a named pipe of the shape is a file to remove.
        makeFolder(dir / ("temp/" + parts + partFileName("walk.bmp", 2)));
        const std::string pipe = endedRunPart("walk.bmp", 3);
        ASSERT_EQ(mkfifo((dir / ("temp/" + parts + pipe)).c_str(), 0644), 0);
        if (outputExists)
            writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));

        const RunResult r = runTool(dir.path(), {"src/", "walk"}, "", asRunner());

        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
        EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{partsFolderName, "walk.bmp"}));
        std::vector<std::string> expected = others;
        expected.push_back(partFileName("walk.bmp", 2));
        expected.push_back(pipe);
        if (staysThere)
            expected.push_back(leftovers[1]);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listDir(dir / ("temp/" + parts)), expected);
        for (const std::string &name : others)
            EXPECT_EQ(readFile(dir / ("temp/" + parts + name)), (Bytes{'k', 'e', 'e', 'p'}));
        struct stat info;
        EXPECT_TRUE(lstat((dir / ("temp/" + parts + pipe)).c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    }
}

TEST_P(Leftovers, OfNamesWithDashesAndOfHashedLongNamesGo)
{
    // Sprite names often hold "-", as the part name's own number does; a
    // name too long for its part names has them cut and hashed, and its
    // leftovers are found by that hash. Each output's neighbours keep theirs:
    // a name with one "-" less, with ".bmp" doubled, or as long with the same
    // beginning (the same cut, another hash).
    const std::string euros = repeated("\xe2\x82\xac", 83);
    const std::string dashes = repeated("w-", 120) + "1";
    const std::vector<std::string> outputs = {"walk-1", "run-left-03", euros, dashes};
    const std::vector<std::string> neighbours = {"walk1.bmp", "walk-1.bmp.bmp", "run-left03.bmp",
                                                 "left-03.bmp", repeated("\xe2\x82\xac", 82) + "xy.bmp",
                                                 repeated("w-", 120) + "2.bmp"};
    for (const std::string &name : {euros, dashes})
        ASSERT_EQ(partFileName(name + ".bmp", 0).find(name), std::string::npos) << "not a hashed part name";
    TempDir dir;
    std::vector<std::string> args = {"src/"};
    std::vector<std::string> written = {partsFolderName};
    std::vector<std::string> expected;
    for (const std::string &name : outputs) {
        writeFile(dir / ("src/" + name + ".bmp"), solid({10, 20, 30}));
        writeFile(dir / ("temp/" + parts + endedRunPart(name + ".bmp", 0)), solid({1, 1, 1}));
        writeFile(dir / ("temp/" + parts + endedRunPart(name + ".bmp", 12)), solid({1, 1, 1}));
        args.push_back(name);
        written.push_back(name + ".bmp");
    }
    for (const std::string &name : neighbours) {
        writeFile(dir / ("temp/" + parts + endedRunPart(name, 0)), Bytes{'k'});
        expected.push_back(endedRunPart(name, 0));
    }
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());

    const RunResult r = runTool(dir.path(), args, "", asRunner());

    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir / "temp"), written);
    EXPECT_EQ(listDir(dir / ("temp/" + parts)), expected);
    for (const std::string &name : outputs)
        EXPECT_TRUE(isSolid(dir / ("temp/" + name + ".bmp"), {10, 20, 30})) << name;
}

TEST_P(Leftovers, OfEveryOutputARunWritesGoWhateverTheOrder)
{
    // The folder is read once, at the first output; what it found for the
    // others is removed when each of them is written, in the same run.
    TempDir dir;
    for (const char *name : {"a", "b", "c"})
        writeFile(dir / ("src/" + std::string(name) + ".bmp"), solid({10, 20, 30}));
    writeFile(dir / "temp/b.bmp", solid({1, 1, 1}));
    for (const char *name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        writeFile(dir / ("temp/" + parts + endedRunPart(name, 3)), solid({1, 1, 1}));
    // A folder below is looked through on its own, for its own outputs.
    writeFile(dir / "src/sub/x.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/sub/x.bmp", solid({1, 1, 1}));
    writeFile(dir / ("temp/sub/" + parts + endedRunPart("c.bmp", 0)), solid({1, 1, 1}));
    writeFile(dir / ("temp/sub/" + parts + endedRunPart("x.bmp", 0)), solid({1, 1, 1}));
    const RunResult r = runTool(dir.path(), {"src/", "c", "a", "sub/x", "b"}, "", asRunner());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{partsFolderName, "a.bmp", "b.bmp", "c.bmp", "sub"}));
    EXPECT_EQ(listDir(dir / ("temp/" + parts)), std::vector<std::string>{endedRunPart("d.bmp", 3)});
    EXPECT_EQ(listDir(dir / "temp/sub"), (std::vector<std::string>{partsFolderName, "x.bmp"}));
    EXPECT_EQ(listDir(dir / ("temp/sub/" + parts)), std::vector<std::string>{endedRunPart("c.bmp", 0)});
}

TEST_P(Leftovers, ThroughALinkToAFolderOutsideTempNoneGo)
{
    // A link of a leftover's shape is not a leftover, and what it points to
    // is never touched: a file elsewhere, the run's own source, a file
    // beside temp. A folder link that leads out of temp is not written
    // through, and the part-shaped files where it leads stay. Wine shows
    // such a link as the file or folder it points to.
    const struct {
        const char *name;
        std::string link;    // in temp's parts folder
        std::string target;  // as the link reads, from there
    } links[] = {
        {"to a file elsewhere", endedRunPart("walk.bmp", 1), "../../elsewhere/precious.txt"},
        {"to the run's own source", endedRunPart("walk.bmp", 2), "../../src/walk.bmp"},
        {"to a file beside temp", endedRunPart("walk.bmp", 3), "../../kept.bmp"},
    };
    for (const auto &row : links) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
        writeFile(dir / "src/linked/walk.bmp", solid({10, 20, 30}));
        const std::vector<std::string> elsewhere = {endedRunPart("walk.bmp", 0), endedRunPart("notes.txt", 0),
                                                    ".x.123-0.part", "precious.txt"};
        for (const std::string &name : elsewhere)
            writeFile(dir / ("elsewhere/" + name), Bytes{'k'});
        writeFile(dir / "kept.bmp", Bytes{'k'});
        makeFolder(dir / ("temp/" + parts));
        ASSERT_EQ(symlink("../elsewhere", (dir / "temp/linked").c_str()), 0);
        ASSERT_EQ(symlink(row.target.c_str(), (dir / ("temp/" + parts + row.link)).c_str()), 0);
        const RunResult r = runTool(dir.path(), {"src/", "walk", "linked/walk"}, "", asRunner());
        EXPECT_EQ(r.out, nl(notWritten("temp/linked/walk.bmp", "a link below temp leads out of it")));
        EXPECT_EQ(r.status, 255);
        std::vector<std::string> sorted = elsewhere;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(listDir(dir / "elsewhere"), sorted);
        for (const std::string &name : elsewhere)
            EXPECT_EQ(readFile(dir / ("elsewhere/" + name)), Bytes{'k'}) << name;
        EXPECT_TRUE(isSymbolicLink(dir / ("temp/" + parts + row.link)));
        EXPECT_TRUE(isSymbolicLink(dir / "temp/linked"));
        EXPECT_EQ(readFile(dir / "kept.bmp"), Bytes{'k'});
        EXPECT_EQ(readFile(dir / "src/walk.bmp"), solid({10, 20, 30}));
        EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    }
}

TEST_P(Leftovers, APartsFolderThatLeadsOutOfTempIsNeitherReadNorWritten)
{
    // A parts folder that is a link out of temp: nothing where it leads is
    // removed, and the replacement's part file is written beside its output.
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / ("elsewhere/" + endedRunPart("walk.bmp", 0)), Bytes{'k'});
    writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));
    ASSERT_EQ(symlink("../elsewhere", (dir / ("temp/" + std::string(partsFolderName))).c_str()), 0);
    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "", asRunner());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{partsFolderName, "walk.bmp"}));
    EXPECT_TRUE(isSymbolicLink(dir / ("temp/" + std::string(partsFolderName))));
    EXPECT_EQ(listDir(dir / "elsewhere"), std::vector<std::string>{endedRunPart("walk.bmp", 0)});
}

TEST_P(Leftovers, BesideTheOutputWhereThePartsFolderRefusesTheRunGo)
{
    // A parts folder that the user may not write in (another user's, left by
    // a killed run): that user's writes put their part files beside their
    // outputs instead, and that user's runs look there for leftovers too.
    SKIP_ON_WINDOWS("Windows' access lists are not Unix permissions");
    if (GetParam() != Runner::ordinaryUser && geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root (the row as an ordinary user is this one)";
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));
    writeFile(dir / ("temp/" + endedRunPart("walk.bmp", 0)), solid({1, 1, 1}));
    writeFile(dir / ("temp/" + parts + endedRunPart("walk.bmp", 1)), solid({1, 1, 1}));
    const std::string refusing = dir / ("temp/" + std::string(partsFolderName));
    chmod(refusing.c_str(), 0555);
    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "", asRunner());
    chmod(refusing.c_str(), 0755);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{partsFolderName, "walk.bmp"}));
    EXPECT_EQ(listDir(refusing), std::vector<std::string>{endedRunPart("walk.bmp", 1)});
}

INSTANTIATE_TEST_SUITE_P(As, Leftovers, ::testing::Values(Runner::suiteUser, Runner::ordinaryUser),
                         [](const ::testing::TestParamInfo<Runner> &info) {
                             return std::string(info.param == Runner::ordinaryUser ? "AnOrdinaryUser" : "TheSuitesUser");
                         });

TEST(Outputs, APartFileThatARunningWriterHoldsIsLeftAlone)
{
    // On Windows the writer's open file is what keeps it, and a Linux test
    // process cannot hold a file open for Wine.
    SKIP_ON_WINDOWS("a living writer's hold there is its open file, not a lock this test can take");
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));
    const std::string held = dir / ("temp/" + parts + ".walk.bmp.77-0.part");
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
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{partsFolderName, "walk.bmp"}));
    EXPECT_EQ(listDir(dir / ("temp/" + parts)), std::vector<std::string>{".walk.bmp.77-0.part"});
    EXPECT_EQ(readFile(held), inProgress);
}

// Runs the tool in dir with `options` until it waits at the named pipe
// `gate` there (a stand-in's), runs meanwhile(), then lets it go on; the
// stopped run's result.
RunResult whileStoppedAt(const TempDir &dir, const std::string &gate, const std::vector<std::string> &args,
                         const RunOptions &options, const std::function<void()> &meanwhile)
{
    const std::string pipe = dir / gate;
    if (mkfifo(pipe.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make " + pipe);
    std::promise<void> gateOpened;
    std::future<void> opened = gateOpened.get_future();
    RunResult stopped;
    std::thread writer([&] {
        stopped = runTool(dir.path(), args, "", options);
        // A run that ends without reaching the gate must not leave the
        // test waiting there.
        const int late = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        opened.wait();
        close(late);
    });
    // This open returns once the run waits at the gate.
    const int held = open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    gateOpened.set_value();
    meanwhile();
    close(held);
    writer.join();
    unlink(pipe.c_str());
    return stopped;
}

std::string preloads(std::initializer_list<std::string> libraries)
{
    std::string list;
    for (const std::string &library : libraries)
        list += (list.empty() ? "" : ":") + library;
    return list;
}

// Where the file system has unnamed files, and where it has none (vfat,
// CIFS, many FUSE mounts: a stand-in refuses O_TMPFILE), and the part file
// is created under its name and locked only then.
class ConcurrentWriters : public ::testing::TestWithParam<bool> {
protected:
    std::string unnamedFiles() const { return GetParam() ? SPRITECONV_UNNAMED_FILES_REFUSED : ""; }
};

// The tool's own writer holds its part file: a second run writing the same
// output while the first waits at its rename leaves that part file alone,
// and the first run's output replaces the second's.
TEST_P(ConcurrentWriters, ARunWritingTheSameOutputLeavesAWritersPartFileAlone)
{
    SKIP_ON_WINDOWS("the writer is stopped at its rename by a Linux shared library");
    TempDir dir;
    writeFile(dir / "first/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "second/walk.bmp", solid({40, 50, 60}));
    writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));
    RunOptions stopped;
    stopped.preload = GetParam() ? preloads({SPRITECONV_RENAME_WAITS, unnamedFiles()}) : SPRITECONV_RENAME_WAITS;
    RunOptions plain;
    plain.preload = unnamedFiles();
    RunResult second;
    const RunResult first = whileStoppedAt(dir, "rename.gate", {"first/", "walk"}, stopped, [&] {
        EXPECT_EQ(listDir(dir / "temp").size(), 2u) << "the first run's part file";
        second = runTool(dir.path(), {"second/", "walk"}, "", plain);
    });
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk.bmp"});
}

// A run that ends removes its parts folder when it finds it empty, and
// another run may be about to put its part file there just then; with
// many runs at once that happens again and again to the same writer (a
// stand-in takes the folder away before every creation in it). The write
// must not fail for it: it goes on beside its output, and nothing stays.
TEST_P(ConcurrentWriters, APartsFolderTakenAwayAgainAndAgainFailsNoWrite)
{
    SKIP_ON_WINDOWS("the parts folder is taken away by a Linux shared library");
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));
    RunOptions options;
    options.preload = GetParam() ? preloads({SPRITECONV_PARTS_FOLDER_TAKEN, unnamedFiles()})
                                 : SPRITECONV_PARTS_FOLDER_TAKEN;
    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "", options);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk.bmp"});
}

// In a temp that users share (sticky, as /tmp is) nobody may replace
// another's output, but a parts folder that another user made there is
// that user's to rename in: a part file of root's there could be swapped
// for a file of that user's just before its rename, and published as
// root's output. Such a folder gets no part file of the run's.
TEST_P(ConcurrentWriters, APartsFolderOfAnotherUsersInASharedTempGetsNoPartFile)
{
    SKIP_ON_WINDOWS("the writer is stopped at its rename by a Linux shared library");
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the run is one user's while another waits in its temp";
    TempDir dir;
    chmod(dir.path().c_str(), 0711);  // so that the other user reaches temp
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));
    ASSERT_EQ(chmod((dir / "temp").c_str(), 01777), 0);
    const std::string parts = dir / "temp/.spriteconv-parts";
    ASSERT_TRUE(asNobody([&] { return mkdir(parts.c_str(), 0755) == 0; }));
    RunOptions stopped;
    stopped.preload = GetParam() ? preloads({SPRITECONV_RENAME_WAITS, unnamedFiles()}) : SPRITECONV_RENAME_WAITS;
    const RunResult r = whileStoppedAt(dir, "rename.gate", {"src/", "walk"}, stopped, [&] {
        // The other user puts a file of its own in the place of every part
        // file it may rename.
        asNobody([&] {
            for (const std::string &name : listDir(parts)) {
                const std::string own = parts + "/own";
                writeFile(own, Bytes{'n', 'o', 't', ' ', 'r', 'o', 'o', 't', 's'});
                rename(own.c_str(), (parts + "/" + name).c_str());
            }
            return true;
        });
    });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
    struct stat info;
    ASSERT_EQ(lstat((dir / "temp/walk.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ConcurrentWriters, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "WithoutUnnamedFiles" : "WithUnnamedFiles");
                         });

// --- a file system that reports write errors late -------------------------
// Some (FUSE, network file systems) report a write error only at a flush or
// at the close (a stand-in plays one). The error must show before the
// output has its name: once it has, another run may have put its own whole
// output there, which is never removed.

TEST(Outputs, AFlushThatFailsIsAFailedWriteBeforeAnythingIsPublished)
{
    SKIP_ON_WINDOWS("the late errors come from a Linux shared library");
    for (const bool outputExists : {false, true}) {
        SCOPED_TRACE(outputExists ? "replacing an output" : "a new output");
        TempDir dir;
        writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
        writeFile(dir / "flush.fails", Bytes{});
        makeFolder(dir / "temp");
        if (outputExists)
            writeFile(dir / "temp/walk.bmp", solid({1, 1, 1}));
        RunOptions late;
        late.preload = SPRITECONV_LATE_WRITE_ERRORS;
        const RunResult r = runTool(dir.path(), {"src/", "walk"}, "", late);
        EXPECT_EQ(r.out, notWritten("temp/walk.bmp", "input/output error"));
        EXPECT_EQ(r.status, 255);
        if (outputExists) {
            EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk.bmp"});
            EXPECT_EQ(readFile(dir / "temp/walk.bmp"), solid({1, 1, 1}));
        } else {
            EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
        }
    }
}

TEST(Outputs, ACloseThatFailsAfterPublishingLeavesAnotherRunsOutput)
{
    SKIP_ON_WINDOWS("the late errors come from a Linux shared library");
    TempDir dir;
    writeFile(dir / "first/walk.bmp", solid({10, 20, 30}));
    writeFile(dir / "second/walk.bmp", solid({40, 50, 60}));
    writeFile(dir / "close.fails", Bytes{});
    makeFolder(dir / "temp");
    RunOptions late;
    late.preload = SPRITECONV_LATE_WRITE_ERRORS;
    RunResult second;
    // The first run's new output has its name, and its close waits; the
    // second replaces it meanwhile; then the first's close fails.
    const RunResult first = whileStoppedAt(dir, "close.gate", {"first/", "walk"}, late, [&] {
        EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
        second = runTool(dir.path(), {"second/", "walk"}, "");
    });
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.status, 0);
    // The first run's output was whole and flushed when it was named: it
    // counts as written.
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk.bmp"});
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {40, 50, 60}));
}

// --- a file size limit ----------------------------------------------------

struct LimitCase {
    const char *name;
    bool outputExists;
};

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimit, FailsTheWriteInsteadOfEndingTheRun)
{
    SKIP_ON_WINDOWS("Windows has no file-size limit to make a write fail part way");
    TempDir dir;
    writeFile(dir / "src/big.bmp", bmp24(40, 40, std::vector<Rgb>(1600, Rgb{9, 8, 7})));  // 4854 bytes out
    const Bytes old = solid({1, 1, 1});
    if (GetParam().outputExists)
        writeFile(dir / "temp/big.bmp", old);
    RunOptions limit;
    limit.fileSizeLimit = 1024;  // `ulimit -f 1`
    const RunResult r = runTool(dir.path(), {"src/", "big"}, "", limit);
    EXPECT_EQ(r.out, notWritten("temp/big.bmp", "a file size limit is reached"));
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

// --- a replacement that cannot be put in place ------------------------------
// An existing output is replaced through a named part file renamed over it.
// When that rename fails, the part file (as large as the output) must go.

class FolderInTheOutputsPlace : public ::testing::TestWithParam<bool> {};

TEST_P(FolderInTheOutputsPlace, IsAFailedWriteThatLeavesNothing)
{
    const bool holdsAFile = GetParam();
    TempDir dir;
    writeFile(dir / "src/a.bmp", compressed());
    writeFile(dir / "src/b.bmp", compressed());
    makeFolder(dir / "temp/a.bmp");
    if (holdsAFile)
        writeFile(dir / "temp/a.bmp/inside", Bytes{'k', 'e', 'e', 'p'});
    const RunResult r = runTool(dir.path(), {"src/", "a", "b"}, "");
    EXPECT_EQ(r.out, nl(notWritten("temp/a.bmp", "there is a folder of that name")));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(listDir(dir / "temp/a.bmp"), holdsAFile ? std::vector<std::string>{"inside"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Outputs, FolderInTheOutputsPlace, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "HoldingAFile" : "Empty");
                         });

TEST(Outputs, FolderInAFramesPlaceStopsTheSequenceAndLeavesNothing)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", compressed());
    writeFile(dir / "walk2.bmp", compressed());
    makeFolder(dir / "temp/walk_dec1.bmp");
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, intro + numberPrompt + notWritten("temp/walk_dec1.bmp", "there is a folder of that name")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec1.bmp"});
    EXPECT_EQ(listDir(dir / "temp/walk_dec1.bmp"), std::vector<std::string>{});
}

// Marks a file immutable for as long as it lives (root on a file system
// with that attribute, such as ext4), so that no rename may replace it.
class ImmutableFile {
public:
    explicit ImmutableFile(std::string path) : path_(std::move(path)) { set_ = change(true); }
    ~ImmutableFile()
    {
        if (set_)
            change(false);
    }
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;
    bool isSet() const { return set_; }

private:
    bool change(bool on)
    {
        const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return ok;
    }
    std::string path_;
    bool set_ = false;
};

TEST(Outputs, ARenameThatFailsIsAFailedWriteThatLeavesNothing)
{
    SKIP_ON_WINDOWS("an immutable file is an attribute of Linux file systems");
    TempDir dir;
    writeFile(dir / "src/a.bmp", compressed());
    const Bytes old = solid({1, 1, 1});
    writeFile(dir / "temp/a.bmp", old);
    const ImmutableFile guard(dir / "temp/a.bmp");
    if (!guard.isSet())
        GTEST_SKIP() << "cannot make a file immutable here (it takes root and a file system such as ext4)";
    const RunResult r = runTool(dir.path(), {"src/", "a"}, "");
    EXPECT_EQ(r.out, nl(notWritten("temp/a.bmp", "no permission to replace the file")));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(readFile(dir / "temp/a.bmp"), old);
}

// Before Linux 6.10 only a privileged process may link an open file's
// descriptor itself; the tool then links it through /proc, for a new output
// and for one that replaces an existing file.
TEST(Outputs, AreWrittenWhereOnlyPrivilegedProcessesLinkDescriptors)
{
    SKIP_ON_WINDOWS("Windows names its files as it creates them");
    TempDir dir;
    writeFile(dir / "src/a.bmp", solid({40, 50, 60}));
    writeFile(dir / "src/b.bmp", solid({10, 20, 30}));
    writeFile(dir / "temp/b.bmp", solid({1, 1, 1}));
    RunOptions olderSystem;
    olderSystem.preload = SPRITECONV_DESCRIPTOR_LINKS_REFUSED;
    const RunResult r = runTool(dir.path(), {"src/", "a", "b"}, "", olderSystem);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/a.bmp", {40, 50, 60}));
    EXPECT_TRUE(isSolid(dir / "temp/b.bmp", {10, 20, 30}));
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

} // namespace
