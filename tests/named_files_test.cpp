// Files named whole: when the first argument is an existing picture file,
// every argument is a file, converted into the folder "temp" beside it, as a
// drop of files on the program or `spriteconv walk1.bmp` gives them. Any
// other first argument is a prefix, as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <sys/stat.h>

#include "gif_fixture.h"
#include "other_fixture.h"
#include "png_fixture.h"
#include "texts.h"
#include "two_pixel_fixture.h"
#include "tool_run.h"

namespace {

const Rgb red{200, 10, 10}, green{10, 200, 10}, blue{10, 10, 200};

Bytes solid(Rgb c) { return bmp24(3, 2, std::vector<Rgb>(6, c)); }
::testing::AssertionResult isSolid(const std::string &path, Rgb source)
{
    return outputIs(path, 3, 2, std::vector<Rgb>(6, through16(source)));
}

// An absolute path as Windows spells it: with backslashes, and with drive
// when asked (Wine's Z: is the Unix root), as Explorer hands a dropped file
// to the program.
std::string windowsPath(const std::string &absolute, bool drive)
{
    if (!windowsBuild())
        return absolute;
    std::string path = (drive ? "Z:" : "") + absolute;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// --- which first argument names files ------------------------------------

struct Case {
    const char *name;
    std::map<std::string, Bytes> files;  // in the run's folder beforehand
    std::vector<std::string> folders;    // made beforehand too
    std::vector<std::string> args;
    std::string out;                     // as on Linux; nl() gives Windows' line ends
    int status;
    std::vector<std::string> written;    // every output afterwards, and nothing else in any temp
};

const Case cases[] = {
    {"OneFileInAFolder", {{"frames/walk1.bmp", solid(red)}}, {}, {"frames/walk1.bmp"}, "", 0, {"frames/temp/walk1.bmp.bmp"}},
    {"OneFileHere", {{"walk1.bmp", solid(red)}}, {}, {"walk1.bmp"}, "", 0, {"temp/walk1.bmp.bmp"}},
    {"SeveralInOrder",
     {{"frames/walk1.bmp", solid(red)}, {"frames/walk2.bmp", solid(green)}, {"frames/walk3.bmp", solid(blue)}},
     {},
     {"frames/walk1.bmp", "frames/walk2.bmp", "frames/walk3.bmp"},
     "",
     0,
     {"frames/temp/walk1.bmp.bmp", "frames/temp/walk2.bmp.bmp", "frames/temp/walk3.bmp.bmp"}},
    {"TwoFoldersEachGetTheirOwnTemp",
     {{"run/walk1.bmp", solid(red)}, {"idle/walk1.bmp", solid(green)}},
     {},
     {"run/walk1.bmp", "idle/walk1.bmp"},
     "",
     0,
     {"idle/temp/walk1.bmp.bmp", "run/temp/walk1.bmp.bmp"}},
    {"SpacesAndUtf8Names",
     {{"my frames/wälk 1.bmp", solid(red)}, {"走る/歩く 2.bmp", solid(green)}},
     {},
     {"my frames/wälk 1.bmp", "走る/歩く 2.bmp"},
     "",
     0,
     {"my frames/temp/wälk 1.bmp.bmp", "走る/temp/歩く 2.bmp.bmp"}},
    {"ExtensionInAnyCase", {{"WALK1.BMP", solid(red)}, {"walk2.Bmp", solid(green)}}, {}, {"WALK1.BMP", "walk2.Bmp"}, "", 0,
     {"temp/WALK1.BMP.bmp", "temp/walk2.Bmp.bmp"}},
    {"EveryExtensionRead",
     {{"f/a.bmp", solid(red)}, {"f/b.tga", twoPixelTga()}, {"f/c.pcx", makePcx24(2, 1, {red, green})}, {"f/d.png", twoPixelPng()},
      {"f/e.lbm", twoPixelLbm()}, {"f/f.ilbm", twoPixelLbm()}, {"f/g.iff", twoPixelLbm()}, {"f/h.gif", twoFrameGif()}},
     {},
     {"f/b.tga", "f/a.bmp", "f/c.pcx", "f/d.png", "f/e.lbm", "f/f.ilbm", "f/g.iff", "f/h.gif"},
     "",
     0,
     {"f/temp/a.bmp.bmp", "f/temp/b.tga.bmp", "f/temp/c.pcx.bmp", "f/temp/d.png.bmp", "f/temp/e.lbm.bmp",
      "f/temp/f.ilbm.bmp", "f/temp/g.iff.bmp", "f/temp/h.gif_dec1.bmp", "f/temp/h.gif_dec2.bmp"}},
    // As list mode: the first file that cannot be loaded ends the run, the
    // outputs before it stay, the files after it are not looked at. It is
    // named as given: nothing is added to a name given whole.
    {"MissingSecondFileStopsTheRun",
     {{"frames/walk1.bmp", solid(red)}, {"frames/walk3.bmp", solid(blue)}, {"frames/walk2.bmp.bmp", solid(green)}},
     {},
     {"frames/walk1.bmp", "frames/walk2.bmp", "frames/walk3.bmp"},
     "\n\nframes/walk2.bmp not found.\n\n",
     255,
     {"frames/temp/walk1.bmp.bmp"}},
    {"MissingFileInAFolderOfItsOwnMakesNoTemp",
     {{"frames/walk1.bmp", solid(red)}},
     {"empty"},
     {"frames/walk1.bmp", "empty/walk2.bmp"},
     "\n\nempty/walk2.bmp not found.\n\n",
     255,
     {"frames/temp/walk1.bmp.bmp"}},
    {"LaterNameOfAnotherExtensionIsNotFound",
     {{"walk1.bmp", solid(red)}, {"notes.txt", solid(green)}},
     {},
     {"walk1.bmp", "notes.txt"},
     "\n\nnotes.txt not found.\n\n",
     255,
     {"temp/walk1.bmp.bmp"}},
    {"LaterFolderIsNotFound", {{"walk1.bmp", solid(red)}}, {"run.bmp"}, {"walk1.bmp", "run.bmp"},
     "\n\nrun.bmp not found.\n\n", 255, {"temp/walk1.bmp.bmp"}},
    {"DamagedFileStopsTheRun", {{"a.bmp", solid(red)}, {"b.bmp", Bytes{'B', 'M', 1, 2}}}, {}, {"a.bmp", "b.bmp"},
     "\n\nb.bmp not found.\n\n", 255, {"temp/a.bmp.bmp"}},
    // Everything else is a prefix, as before: a folder, a name that does not
    // exist, a file of another extension, a prefix that starts a file's name.
    {"FolderIsAPrefix", {{"frames/walk1.bmp", solid(red)}}, {}, {"frames/", "walk1"}, "", 0, {"temp/walk1.bmp"}},
    {"FolderWithAPictureExtensionIsAPrefix", {{"run.bmp/walk1.bmp", solid(red)}}, {}, {"run.bmp/", "walk1"}, "", 0,
     {"temp/walk1.bmp"}},
    {"FolderAloneConvertsNothing", {{"frames/walk1.bmp", solid(red)}}, {}, {"frames"}, "", 0, {}},
    {"MissingFileIsAPrefix", {{"walk1.bmpwalk2.bmp", solid(red)}}, {}, {"walk1.bmp", "walk2.bmp"}, "", 0,
     {"temp/walk2.bmp.bmp"}},
    {"MissingFileAloneConvertsNothing", {}, {}, {"walk1.bmp"}, "", 0, {}},
    {"OtherExtensionIsAPrefix", {{"list.txt", solid(green)}, {"list.txtwalk1.bmp", solid(red)}}, {}, {"list.txt", "walk1"},
     "", 0, {"temp/walk1.bmp"}},
    {"StartOfAFileNameIsAPrefix", {{"frames/walk1.bmp", solid(red)}}, {}, {"frames/wa", "lk1.bmp"}, "", 0,
     {"temp/lk1.bmp.bmp"}},
    {"StartOfAFileNameAloneConvertsNothing", {{"frames/walk1.bmp", solid(red)}}, {}, {"frames/walk"}, "", 0, {}},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Every file below every folder named "temp" in dir, as paths from dir.
std::vector<std::string> outputsIn(const std::string &dir, const std::string &below = "")
{
    std::vector<std::string> found;
    for (const std::string &name : listDir(below.empty() ? dir : dir + "/" + below)) {
        const std::string path = below.empty() ? name : below + "/" + name;
        struct stat info;
        if (stat((dir + "/" + path).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            for (const std::string &p : outputsIn(dir, path))
                found.push_back(p);
        } else if (path.rfind("temp/", 0) == 0 || path.find("/temp/") != std::string::npos) {
            found.push_back(path);
        }
    }
    return found;
}

class WhichFirstArgument : public ::testing::TestWithParam<Case> {};

TEST_P(WhichFirstArgument, NamesFilesOnlyWhenItIsAPictureFile)
{
    const Case &c = GetParam();
    TempDir dir;
    for (const auto &[name, bytes] : c.files)
        writeFile(dir / name, bytes);
    for (const std::string &folder : c.folders)
        mkdir((dir / folder).c_str(), 0777);
    std::vector<std::string> args;
    for (const std::string &a : c.args)
        args.push_back(a);
    const RunResult r = runTool(dir.path(), args, "");
    EXPECT_EQ(r.out, nl(c.out));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
    std::vector<std::string> written = outputsIn(dir.path());
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected = c.written;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    for (const std::string &output : c.written) {
        const Picture p = readOutput(dir / output);
        EXPECT_EQ(p.error, "") << output;
    }
}

INSTANTIATE_TEST_SUITE_P(NamedFiles, WhichFirstArgument, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// --- what the outputs hold, and where -------------------------------------

TEST(NamedFiles, OutputsHoldTheirOwnFilesPictures)
{
    TempDir dir;
    writeFile(dir / "run/walk1.bmp", solid(red));
    writeFile(dir / "idle/walk1.bmp", solid(green));
    const RunResult r = runTool(dir.path(), {"run/walk1.bmp", "idle/walk1.bmp", "run/walk1.bmp"}, "");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(isSolid(dir / "run/temp/walk1.bmp.bmp", red));
    EXPECT_TRUE(isSolid(dir / "idle/temp/walk1.bmp.bmp", green));
    // Nothing in the current folder: each file's outputs are beside it.
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"idle", "run"}));
}

// Absolute paths (on Windows with backslashes), from a folder that holds
// none of them.
TEST(NamedFiles, AbsolutePathsFromAnyFolder)
{
    TempDir dir;
    mkdir((dir / "elsewhere").c_str(), 0777);
    writeFile(dir / "art/walk1.png", twoPixelPng());
    writeFile(dir / "art/more art/wälk 2.bmp", solid(blue));
    const RunResult r = runTool(
        dir / "elsewhere", {windowsPath(dir / "art/walk1.png", false), windowsPath(dir / "art/more art/wälk 2.bmp", false)},
        "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir / "art/temp"), std::vector<std::string>{"walk1.png.bmp"});
    EXPECT_TRUE(isSolid(dir / "art/more art/temp/wälk 2.bmp.bmp", blue));
    EXPECT_EQ(listDir(dir / "elsewhere"), std::vector<std::string>{});
}

// A file's folder may climb out of the current one: its temp is beside it
// all the same (only the names below temp are held inside it).
TEST(NamedFiles, FolderAboveTheCurrentOne)
{
    TempDir dir;
    writeFile(dir / "art/walk1.bmp", solid(red));
    mkdir((dir / "work").c_str(), 0777);
    const RunResult r = runTool(dir / "work", {"../art/walk1.bmp"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "art/temp/walk1.bmp.bmp", red));
    EXPECT_EQ(listDir(dir / "work"), std::vector<std::string>{});
}

// What Explorer hands over for files dropped on the program: each one's
// whole path, drive and all.
TEST(NamedFiles, DroppedFilesWithTheirDrive)
{
    if (!windowsBuild())
        GTEST_SKIP() << "a drive is Windows' own";
    TempDir dir;
    writeFile(dir / "art/walk1.png", twoPixelPng());
    writeFile(dir / "sprites/walk2.bmp", solid(green));
    const RunResult r =
        runTool(dir.path(), {windowsPath(dir / "art/walk1.png", true), windowsPath(dir / "sprites/walk2.bmp", true)}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir / "art/temp"), std::vector<std::string>{"walk1.png.bmp"});
    EXPECT_TRUE(isSolid(dir / "sprites/temp/walk2.bmp.bmp", green));
}

// An existing output is replaced whole, without a question, as in a list.
TEST(NamedFiles, ExistingOutputIsReplacedWithoutAQuestion)
{
    TempDir dir;
    writeFile(dir / "frames/walk1.bmp", solid(red));
    writeFile(dir / "frames/temp/walk1.bmp.bmp", solid(green));
    const RunResult r = runTool(dir.path(), {"frames/walk1.bmp"}, "0\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(isSolid(dir / "frames/temp/walk1.bmp.bmp", red));
    EXPECT_EQ(listDir(dir / "frames/temp"), std::vector<std::string>{"walk1.bmp.bmp"});
}

// A write that fails names the output with the folder as the user typed it,
// then temp and the name below it; the run stops and leaves nothing behind.
TEST(NamedFiles, FailedWriteNamesTheOutputAndStops)
{
    TempDir dir;
    writeFile(dir / "frames/walk1.bmp", solid(red));
    writeFile(dir / "frames/walk2.bmp", solid(green));
    writeFile(dir / "frames/temp", Bytes{'x'});  // a file where the folder belongs
    writeFile(dir / "other/walk3.bmp", solid(blue));
    const std::string typed = windowsBuild() ? "frames\\walk1.bmp" : "frames/walk1.bmp";
    const RunResult r = runTool(dir.path(), {"other/walk3.bmp", typed, "frames/walk2.bmp"}, "");
    const std::string shown = windowsBuild() ? "frames\\temp/walk1.bmp.bmp" : "frames/temp/walk1.bmp.bmp";
    EXPECT_EQ(r.out.rfind(nl("\n\n" + shown + " could not be written"), 0), 0u) << r.out;
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(readFile(dir / "frames/temp"), Bytes{'x'});
    EXPECT_EQ(listDir(dir / "frames"), (std::vector<std::string>{"temp", "walk1.bmp", "walk2.bmp"}));
    EXPECT_TRUE(isSolid(dir / "other/temp/walk3.bmp.bmp", blue));
}

// A file that is not there asks for no temp folder beside it.
TEST(NamedFiles, MissingFileMakesNoFolder)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid(red));
    mkdir((dir / "empty").c_str(), 0777);
    const RunResult r = runTool(dir.path(), {"walk1.bmp", "empty/walk2.bmp"}, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "empty"), std::vector<std::string>{});
}

// A name given whole has no second try: "walk1" is not walk1.bmp.
TEST(NamedFiles, NoExtensionIsAddedToALaterFile)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid(red));
    writeFile(dir / "walk2.bmp", solid(green));
    const RunResult r = runTool(dir.path(), {"walk1.bmp", "walk2"}, "");
    EXPECT_EQ(r.out, nl(notFound("walk2")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk1.bmp.bmp"});
}

} // namespace
