// File-list mode: a prefix, then names; each name becomes temp/<name>.bmp.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// Names that lead to something other than a file to read: each ends the run
// as not found, at once. A named pipe with no writer would hold a reader
// that waits for one forever; under Wine the Windows build meets the same
// pipes.
struct NotAFileCase {
    const char *label;
    std::function<void(const TempDir &)> make;  // what src/walk and src/walk.bmp are
};

void PrintTo(const NotAFileCase &c, std::ostream *os) { *os << c.label; }

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(NotAFile, EndsTheRunAsNotFoundAtOnce)
{
    TempDir dir;
    writeFile(dir / "src/after.bmp", solid({10, 20, 30}));
    GetParam().make(dir);
    RunOptions limit;
    limit.timeLimit = 10;
    const RunResult r = runTool(dir.path(), {"src/", "walk", "after"}, "", limit);
    EXPECT_EQ(r.out, nl(notFound("src/walk.bmp")));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
}

void makeFifo(const std::string &path)
{
    if (mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo failed for " + path);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, NotAFile,
    ::testing::Values(NotAFileCase{"Folder", [](const TempDir &d) { writeFile(d / "src/walk.bmp/inside.bmp", solid({1, 2, 3})); }},
                      NotAFileCase{"NamedPipe", [](const TempDir &d) { makeFifo(d / "src/walk.bmp"); }},
                      NotAFileCase{"NamedPipesUnderBothNames", [](const TempDir &d) {
                                       makeFifo(d / "src/walk");
                                       makeFifo(d / "src/walk.bmp");
                                   }}),
    [](const ::testing::TestParamInfo<NotAFileCase> &info) { return std::string(info.param.label); });

// Listens for X clients of display :number on the abstract socket they try
// first, and never answers: the system queues their connections. The
// number is one no other socket holds.
struct SilentDisplay {
    int fd = -1;
    int number = 0;
    SilentDisplay()
    {
        for (number = 4000 + getpid() % 4000; number < 9000; ++number) {
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(a.sun_path + 1, name.data(), name.size());
            const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), size) == 0 && listen(fd, 16) == 0)
                return;
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
    }
    ~SilentDisplay()
    {
        if (fd >= 0)
            close(fd);
    }
    SilentDisplay(const SilentDisplay &) = delete;
    SilentDisplay &operator=(const SilentDisplay &) = delete;
};

// The tool opens no window: a display that never answers (a hung X server,
// a forwarded display gone stale) must not hold the run.
TEST(FileList, ConvertsAtOnceWhateverDisplayIsNamed)
{
    SKIP_ON_WINDOWS("Windows starts the library its own way, and Wine itself would wait on the display");
    const SilentDisplay display;
    ASSERT_GE(display.fd, 0) << "no free display number";
    TempDir dir;
    writeFile(dir / "src/walk.bmp", solid({10, 20, 30}));
    RunOptions options;
    options.display = ":" + std::to_string(display.number);
    options.timeLimit = 10;
    const RunResult r = runTool(dir.path(), {"src/", "walk"}, "", options);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "temp/walk.bmp", {10, 20, 30}));
}

TEST(FileList, FailedWriteStopsTheRunAndKeepsEarlierOutputs)
{
    TempDir dir;
    for (const char *n : {"src/a.bmp", "src/sub/b.bmp", "src/c.bmp"})
        writeFile(dir / n, solid({10, 20, 30}));
    // A file where the output's folder would be made.
    writeFile(dir / "temp/sub", Bytes{'k'});
    const RunResult r = runTool(dir.path(), {"src/", "a", "sub/b", "c"}, "");
    EXPECT_EQ(r.out, nl(notWritten("temp/sub/b.bmp", "temp/sub is not a folder")));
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
    EXPECT_EQ(r.out, nl(notWritten("temp/a.bmp", "there is a folder of that name")));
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
    EXPECT_EQ(r.out, nl(notWritten("temp/walk.bmp", "a file size limit is reached")));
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
