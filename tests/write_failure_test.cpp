// A failed write says why, in the tool's words, for each cause a user can
// act on: "temp/walk1.bmp could not be written: temp is not a folder."
// Each row makes the cause, runs the tool as a user would and reads the
// one line it prints.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bmp_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

Bytes solid(Rgb c) { return bmp24(2, 2, std::vector<Rgb>(4, c)); }

// Mounts made by this test program are its own and its children's, and go
// when it ends, whatever happens to it: a namespace of its own.
std::string whyNoMounts()
{
    static const std::string why = []() -> std::string {
        if (windowsBuild())
            return "needs Linux: Wine's server, which opens the files, may have started outside this test's mounts";
        if (geteuid() != 0)
            return "needs root, to mount a small file system";
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "needs a mount namespace of its own, which the system refuses here";
        return "";
    }();
    return why;
}

// A file system of `size` bytes at path; `options` as mount(8) takes them.
void mountSmall(const std::string &path, const std::string &options)
{
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    ASSERT_EQ(mount("tmpfs", path.c_str(), "tmpfs", options.find("ro") == 0 ? MS_RDONLY : 0, options.c_str()), 0)
        << path;
}

enum class Needs {
    nothing,
    linux,         // a cause Windows has no counterpart for
    ordinaryUser,  // permissions, which root ignores
    mounts,        // a file system of the test's own
};

struct FailureCase {
    const char *name;
    Needs needs;
    std::function<void(const TempDir &)> make;  // the cause, in the run's folder
    std::vector<std::string> args;              // empty: the dialogue, answered "walk", "1"
    std::string output;
    std::string why;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class FailedWrite : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedWrite, SaysWhy)
{
    const FailureCase &c = GetParam();
    switch (c.needs) {
    case Needs::nothing:
        break;
    case Needs::linux:
        SKIP_ON_WINDOWS("a cause Windows has no counterpart for");
        break;
    case Needs::ordinaryUser:
        if (!whyNoOrdinaryUser().empty())
            GTEST_SKIP() << whyNoOrdinaryUser();
        break;
    case Needs::mounts:
        if (!whyNoMounts().empty())
            GTEST_SKIP() << whyNoMounts();
        break;
    }
    TempDir dir;
    // Sources large enough to fill a small disk: 100 x 100 pixels, 30 KB out.
    for (const char *source : {"walk1.bmp", "src/walk1.bmp", "src/sub/walk1.bmp"})
        writeFile(dir / source, bmp24(100, 100, std::vector<Rgb>(10000, Rgb{10, 20, 30})));
    c.make(dir);
    RunOptions options;
    options.ordinaryUser = c.needs == Needs::ordinaryUser;
    if (c.needs == Needs::linux && c.why == "a file size limit is reached")
        options.fileSizeLimit = 4096;
    const RunResult r = runTool(dir.path(), c.args, c.args.empty() ? "walk\n1\n" : "", options);
    const std::string line = notWritten(c.output, c.why);
    if (c.args.empty())
        EXPECT_TRUE(printedThenPaused(r.out, intro + numberPrompt + line));
    else
        EXPECT_EQ(r.out, nl(line));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    if (c.needs == Needs::mounts)
        umount2((dir / "temp").c_str(), MNT_DETACH);
}

void nothingMore(const TempDir &) {}

void fileNamedTemp(const TempDir &dir) { writeFile(dir / "temp", Bytes{'k'}); }

void tempLinkToNothing(const TempDir &dir) { ASSERT_EQ(symlink("missing", (dir / "temp").c_str()), 0); }

void tempALoopOfLinks(const TempDir &dir) { ASSERT_EQ(symlink("temp", (dir / "temp").c_str()), 0); }

void readOnlyTemp(const TempDir &dir) { ASSERT_EQ(mkdir((dir / "temp").c_str(), 0555), 0); }

void readOnlyCurrentFolder(const TempDir &dir) { ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0); }

void folderAtTheOutput(const TempDir &dir) { writeFile(dir / "temp/walk1.bmp/inside", Bytes{'k'}); }

void fileWhereAFolderGoes(const TempDir &dir) { writeFile(dir / "temp/sub", Bytes{'k'}); }

void linkToNothingBelowTemp(const TempDir &dir)
{
    writeFile(dir / "temp/kept", Bytes{'k'});
    ASSERT_EQ(symlink("missing", (dir / "temp/sub").c_str()), 0);
}

void fullDisk(const TempDir &dir) { mountSmall(dir / "temp", "size=16k"); }

void readOnlyDisk(const TempDir &dir) { mountSmall(dir / "temp", "ro,size=16k"); }

const std::string longName(const std::string &ending)
{
    return std::string(251, 'w') + ending;  // 255 bytes as a source, 259 as an output
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedWrite,
    ::testing::Values(
        FailureCase{"FileNamedTemp", Needs::nothing, fileNamedTemp, {"src/", "walk1"}, "temp/walk1.bmp",
                    "temp is not a folder"},
        FailureCase{"FileNamedTempInTheDialogue", Needs::nothing, fileNamedTemp, {}, "temp/walk_dec1.bmp",
                    "temp is not a folder"},
        FailureCase{"TempALinkToNothing", Needs::linux, tempLinkToNothing, {"src/", "walk1"}, "temp/walk1.bmp",
                    "temp is a link that leads nowhere"},
        FailureCase{"TempALoopOfLinks", Needs::linux, tempALoopOfLinks, {"src/", "walk1"}, "temp/walk1.bmp",
                    "temp is a link that leads nowhere"},
        FailureCase{"ReadOnlyTemp", Needs::ordinaryUser, readOnlyTemp, {"src/", "walk1"}, "temp/walk1.bmp",
                    "no permission to write in temp"},
        FailureCase{"ReadOnlyTempInTheDialogue", Needs::ordinaryUser, readOnlyTemp, {}, "temp/walk_dec1.bmp",
                    "no permission to write in temp"},
        // The folder that the name holds cannot be made.
        FailureCase{"ReadOnlyTempAndAFolderToMake", Needs::ordinaryUser, readOnlyTemp, {"src/", "sub/walk1"},
                    "temp/sub/walk1.bmp", "no permission to write in temp"},
        FailureCase{"ReadOnlyFolderForTemp", Needs::ordinaryUser, readOnlyCurrentFolder, {"src/", "walk1"},
                    "temp/walk1.bmp", "no permission to write in the current folder"},
        FailureCase{"FolderAtTheOutput", Needs::nothing, folderAtTheOutput, {"src/", "walk1"}, "temp/walk1.bmp",
                    "there is a folder of that name"},
        FailureCase{"FileWhereAFolderGoes", Needs::nothing, fileWhereAFolderGoes, {"src/", "sub/walk1"},
                    "temp/sub/walk1.bmp", "temp/sub is not a folder"},
        FailureCase{"LinkToNothingWhereAFolderGoes", Needs::linux, linkToNothingBelowTemp, {"src/", "sub/walk1"},
                    "temp/sub/walk1.bmp", "temp/sub is a link that leads nowhere"},
        FailureCase{"FullDisk", Needs::mounts, fullDisk, {"src/", "walk1"}, "temp/walk1.bmp", "the disk is full"},
        FailureCase{"FullDiskInTheDialogue", Needs::mounts, fullDisk, {}, "temp/walk_dec1.bmp", "the disk is full"},
        FailureCase{"ReadOnlyDisk", Needs::mounts, readOnlyDisk, {"src/", "walk1"}, "temp/walk1.bmp",
                    "the disk is read-only"},
        FailureCase{"FileSizeLimit", Needs::linux, nothingMore, {"src/", "walk1"}, "temp/walk1.bmp",
                    "a file size limit is reached"},
        FailureCase{"NameTooLong", Needs::nothing,
                    [](const TempDir &dir) { writeFile(dir / ("src/" + longName(".bmp")), solid({1, 2, 3})); },
                    {"src/", longName(".bmp")}, "temp/" + longName(".bmp.bmp"), "the name is too long"},
        // Refused before any file is touched.
        FailureCase{"NameLeadingOutOfTemp", Needs::nothing, nothingMore, {"src/", "../walk1"}, "temp/../walk1.bmp",
                    "the name leads out of temp"},
        FailureCase{"AbsoluteNameBelowTemp", Needs::nothing, nothingMore, {"src/", "/sub/walk1"},
                    "temp//sub/walk1.bmp", "no folders are made for an absolute name"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// A file named whole in the root folder gets its temp there, /temp, which
// only root may make: the folder named is /, not the current one (which
// this run may write in).
TEST(FailedWriteOfAFileNamedWhole, InTheRootFolderNamesTheRootFolder)
{
    SKIP_ON_WINDOWS("permissions bind only an ordinary user, whom Wine's prefix does not serve");
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to put a file in the root folder for an ordinary user's run";
    if (!whyNoOrdinaryUser().empty())
        GTEST_SKIP() << whyNoOrdinaryUser();
    if (exists("/temp"))
        GTEST_SKIP() << "the root folder holds a temp already";
    TempDir dir;
    const std::string file = "/spriteconv-test-" + std::to_string(getpid()) + ".bmp";
    writeFile(file, solid({1, 2, 3}));
    chmod(file.c_str(), 0644);
    RunOptions options;
    options.ordinaryUser = true;
    const RunResult r = runTool(dir.path(), {file}, "", options);
    unlink(file.c_str());
    EXPECT_EQ(r.out, notWritten("/temp" + file + ".bmp", "no permission to write in /"));
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(exists("/temp"));
}

} // namespace
