// Outputs never land outside temp through a link below it: a link planted
// before the run, one planted by another user for a run as root, and a
// folder that the tool has just made swapped for a link while it writes.
// Temp itself may be a link (outputs_test.cpp); below it, a link is followed
// only while it stays inside temp, and not at all on a kernel without
// openat2, which each case is run on as well (a stand-in for it). Wine
// shows a Unix link as the folder it points to: the Windows build must see
// through that as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bmp_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

const std::string leadsOut = "a link below temp leads out of it";

namespace fs = std::filesystem;

Bytes solid(Rgb c) { return bmp24(3, 2, std::vector<Rgb>(6, c)); }

void makeFolder(const std::string &path) { fs::create_directories(path); }

// How links are resolved: by the kernel (openat2), or a folder at a time
// where the kernel has no openat2.
enum class Kernel { withOpenat2, withoutOpenat2 };

std::string kernelName(Kernel kernel) { return kernel == Kernel::withOpenat2 ? "WithOpenat2" : "WithoutOpenat2"; }

RunOptions on(Kernel kernel)
{
    RunOptions options;
    if (kernel == Kernel::withoutOpenat2)
        options.preload = SPRITECONV_OPENAT2_MISSING;
    return options;
}

// Every file below path, sorted, relative to it; folders end in "/", links
// are shown as themselves.
std::vector<std::string> treeBelow(const std::string &path)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const bool folder = it->is_directory() && !it->is_symlink();
        names.push_back(it->path().string().substr(path.size() + 1) + (folder ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// --- links planted before the run ----------------------------------------------

struct LinkCase {
    const char *name;
    std::vector<std::string> folders;  // made in temp first
    std::string link;                  // in temp
    std::string target;                // as the link reads; "@" is the run's folder
    std::string output;                // the name given, below temp, without ".bmp"
    // Where the output lands when the link is followed, below the run's
    // folder; empty when it must not be written.
    std::string withOpenat2;
    std::string withoutOpenat2;  // and on Windows
};

void PrintTo(const LinkCase &c, std::ostream *os) { *os << c.name; }

class LinkBelowTemp : public ::testing::TestWithParam<std::tuple<LinkCase, Kernel>> {};

TEST_P(LinkBelowTemp, IsFollowedOnlyWhileItStaysInTemp)
{
    const LinkCase &c = std::get<0>(GetParam());
    const Kernel kernel = std::get<1>(GetParam());
    if (kernel == Kernel::withoutOpenat2 && windowsBuild())
        GTEST_SKIP() << "the stand-in for an older kernel is a Linux shared library";
    TempDir dir;
    std::string target = c.target;
    if (target[0] == '@')
        target = dir.path() + target.substr(1);
    writeFile(dir / ("src/" + c.output + ".bmp"), solid({10, 20, 30}));
    makeFolder(dir / "elsewhere");
    makeFolder(dir / "temp/real");
    for (const std::string &folder : c.folders)
        makeFolder(dir / ("temp/" + folder));
    ASSERT_EQ(symlink(target.c_str(), (dir / ("temp/" + c.link)).c_str()), 0);
    const std::vector<std::string> before = treeBelow(dir.path());

    const RunResult r = runTool(dir.path(), {"src/", c.output}, "", on(kernel));

    // Windows checks each folder as itself, as the walk does.
    const bool kernelResolves = kernel == Kernel::withOpenat2 && !windowsBuild();
    const std::string &landing = kernelResolves ? c.withOpenat2 : c.withoutOpenat2;
    if (landing.empty()) {
        EXPECT_EQ(r.out, nl(notWritten("temp/" + c.output + ".bmp", leadsOut)));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(treeBelow(dir.path()), before);
    } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(outputIs(dir / landing, 3, 2, std::vector<Rgb>(6, through16({10, 20, 30}))));
    }
    EXPECT_EQ(listDir(dir / "elsewhere"), std::vector<std::string>{});
}

std::vector<LinkCase> linkCases()
{
    return {
        {"AFolderLinkOutOfTemp", {}, "frames", "../elsewhere", "frames/walk", "", ""},
        {"AnAbsoluteFolderLinkOutOfTemp", {}, "frames", "@/elsewhere", "frames/walk", "", ""},
        {"ALinkDeeperDown", {"a", "a/b"}, "a/b/c", "../../../elsewhere", "a/b/c/walk", "", ""},
        // A folder the output needs made below a link that leads out.
        {"AFolderToBeMadeBelowALink", {}, "frames", "../elsewhere", "frames/new/walk", "", ""},
        {"ALinkToTempItselfByItsName", {}, "frames", "@/temp", "frames/walk", "", ""},
        // Inside temp all along: the kernel can tell; a walk cannot, and refuses it.
        {"ALinkToAFolderInTemp", {}, "frames", "real", "frames/walk", "temp/real/walk.bmp", ""},
        {"ALinkUpToTemp", {"a"}, "a/up", "..", "a/up/walk", "temp/walk.bmp", ""},
    };
}

INSTANTIATE_TEST_SUITE_P(Outputs, LinkBelowTemp,
                         ::testing::Combine(::testing::ValuesIn(linkCases()),
                                            ::testing::Values(Kernel::withOpenat2, Kernel::withoutOpenat2)),
                         [](const ::testing::TestParamInfo<std::tuple<LinkCase, Kernel>> &info) {
                             return std::string(std::get<0>(info.param).name) + kernelName(std::get<1>(info.param));
                         });

class DialogueThroughALinkOutOfTemp : public ::testing::TestWithParam<Kernel> {};

// The dialogue's overwrite question looks at the output before it is
// written: through a link below temp that leads out of it, it never looks
// at what lies there (an image of its name among them), nor offers to
// overwrite it; the frame is a failed write, as any output there is.
TEST_P(DialogueThroughALinkOutOfTemp, AsksNothingAboutWhatIsThere)
{
    SKIP_ON_WINDOWS("Unix links are made by a Linux test");
    TempDir dir;
    writeFile(dir / "frames/walk1.bmp", solid({10, 20, 30}));
    const Bytes outside = solid({1, 1, 1});
    writeFile(dir / "elsewhere/walk_dec1.bmp", outside);
    makeFolder(dir / "temp");
    ASSERT_EQ(symlink("../elsewhere", (dir / "temp/frames").c_str()), 0);
    // No answer for a question: one asked would end the run at once.
    const RunResult r = runTool(dir.path(), {}, "frames/walk\n1\n", on(GetParam()));
    EXPECT_TRUE(printedThenPaused(r.out, intro + numberPrompt + notWritten("temp/frames/walk_dec1.bmp", leadsOut)))
        << r.out;
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(readFile(dir / "elsewhere/walk_dec1.bmp"), outside);
    EXPECT_EQ(listDir(dir / "elsewhere"), std::vector<std::string>{"walk_dec1.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Outputs, DialogueThroughALinkOutOfTemp,
                         ::testing::Values(Kernel::withOpenat2, Kernel::withoutOpenat2),
                         [](const ::testing::TestParamInfo<Kernel> &info) { return kernelName(info.param); });

// --- a link planted by another user --------------------------------------------

class PlantedByAnotherUser : public ::testing::TestWithParam<Kernel> {};

// Under umask 000 a root run makes temp and its folders writable by all; an
// ordinary user then swaps a folder for a link to a folder only root may
// write. The next root run writes nothing there.
TEST_P(PlantedByAnotherUser, LeadsARootRunNowhere)
{
    SKIP_ON_WINDOWS("Wine runs in a prefix of its own user's: its runs are never another user's");
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the run that the planted link is meant for is root's";
    TempDir dir;
    chmod(dir.path().c_str(), 0711);  // so that the other user reaches temp
    writeFile(dir / "frames/walk.bmp", solid({10, 20, 30}));
    makeFolder(dir / "rootonly");
    chmod((dir / "rootonly").c_str(), 0700);
    const mode_t saved = umask(0);
    const RunResult first = runTool(dir.path(), {"", "frames/walk"}, "", on(GetParam()));
    umask(saved);
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(treeBelow(dir / "temp"), (std::vector<std::string>{"frames/", "frames/walk.bmp"}));
    const std::string frames = dir / "temp/frames";
    const std::string moved = dir / "temp/moved";
    const std::string rootonly = dir / "rootonly";
    ASSERT_TRUE(asNobody([&] {
        return rename(frames.c_str(), moved.c_str()) == 0 && symlink(rootonly.c_str(), frames.c_str()) == 0;
    })) << "user nobody could not swap temp/frames for a link";

    const RunResult r = runTool(dir.path(), {"", "frames/walk"}, "", on(GetParam()));

    EXPECT_EQ(r.out, notWritten("temp/frames/walk.bmp", leadsOut));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "rootonly"), std::vector<std::string>{});
    EXPECT_EQ(treeBelow(dir / "temp"), (std::vector<std::string>{"frames", "moved/", "moved/walk.bmp"}));
}

// The same link, met by an ordinary user's run: nothing written where it
// leads, though that user could write there.
TEST_P(PlantedByAnotherUser, LeadsAnOrdinaryUsersRunNowhere)
{
    SKIP_ON_WINDOWS("Wine runs in a prefix of its own user's");
    const std::string why = whyNoOrdinaryUser();
    if (!why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    writeFile(dir / "frames/walk.bmp", solid({10, 20, 30}));
    makeFolder(dir / "elsewhere");
    makeFolder(dir / "temp");
    ASSERT_EQ(symlink("../elsewhere", (dir / "temp/frames").c_str()), 0);
    RunOptions options = on(GetParam());
    options.ordinaryUser = true;
    const RunResult r = runTool(dir.path(), {"", "frames/walk"}, "", options);
    EXPECT_EQ(r.out, notWritten("temp/frames/walk.bmp", leadsOut));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "elsewhere"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlantedByAnotherUser, ::testing::Values(Kernel::withOpenat2, Kernel::withoutOpenat2),
                         [](const ::testing::TestParamInfo<Kernel> &info) { return kernelName(info.param); });

// --- a folder swapped while the tool writes ------------------------------------

class FolderSwappedForALink : public ::testing::TestWithParam<Kernel> {};

// Another process that can write to temp replaces each folder the tool
// makes with a link out of temp, as fast as it can, while runs write into
// that folder: whatever each run manages, nothing lands outside temp.
TEST_P(FolderSwappedForALink, NeverLeadsAnOutputOutOfTemp)
{
    SKIP_ON_WINDOWS("under Wine a Linux process swaps folders past Windows' own sharing rules, which hold them there");
    TempDir dir;
    std::vector<std::string> names;
    std::vector<std::string> args = {"src/"};
    for (int i = 1; i <= 8; ++i) {
        names.push_back("frames/walk" + std::to_string(i));
        writeFile(dir / ("src/" + names.back() + ".bmp"), solid({10, 20, 30}));
        args.push_back(names.back());
    }
    makeFolder(dir / "elsewhere");
    makeFolder(dir / "temp");
    const std::string frames = dir / "temp/frames";
    std::atomic<bool> running{true};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        for (int n = 0; running; ++n) {
            struct stat info;
            if (lstat(frames.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            const std::string moved = dir / ("temp/moved" + std::to_string(n));
            if (rename(frames.c_str(), moved.c_str()) == 0 && symlink("../elsewhere", frames.c_str()) == 0)
                ++swaps;
        }
    });
    int written = 0;
    for (int round = 0; round < 200; ++round) {
        // The link (or the folder, where the swap came too late), so that
        // the next run makes the folder again.
        std::error_code ec;
        fs::remove_all(frames, ec);
        const RunResult r = runTool(dir.path(), args, "", on(GetParam()));
        if (r.status == 0)
            ++written;
        else
            EXPECT_EQ(r.status, 255) << r.out;
        const std::vector<std::string> outside = listDir(dir / "elsewhere");
        if (!outside.empty()) {
            ADD_FAILURE() << "round " << round << " wrote outside temp: " << ::testing::PrintToString(outside);
            break;
        }
    }
    running = false;
    swapper.join();
    std::cout << swaps << " swaps; " << written << " of 200 runs wrote every output\n";
    EXPECT_GT(swaps.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FolderSwappedForALink, ::testing::Values(Kernel::withOpenat2, Kernel::withoutOpenat2),
                         [](const ::testing::TestParamInfo<Kernel> &info) { return kernelName(info.param); });

} // namespace

// --- the temp beside a file named whole ------------------------------------------

// That temp's folder is wherever the file is, maybe another user's: a temp
// link there is that user's word on where this run writes. It is followed
// only when it is the running user's (or root's); nothing is written where
// another user's leads, though the run could write there.
TEST(TempBesideAFile, IsFollowedOnlyWhenTheLinkIsTheRunnersOwn)
{
    SKIP_ON_WINDOWS("Windows' links have no owner to compare");
    if (geteuid() != 0)
        GTEST_SKIP() << "a link of another user's can only be made by root";
    const passwd *nobody = getpwnam("nobody");
    const uid_t other = nobody ? nobody->pw_uid : 65534;
    for (const bool another : {true, false}) {
        SCOPED_TRACE(another ? "another user's link" : "the runner's own link");
        TempDir dir;
        writeFile(dir / "frames/walk1.bmp", solid({10, 20, 30}));
        makeFolder(dir / "elsewhere");
        const std::string link = dir / "frames/temp";
        ASSERT_EQ(symlink("../elsewhere", link.c_str()), 0);
        if (another) {
            ASSERT_EQ(lchown(link.c_str(), other, other), 0);
        }

        const RunResult r = runTool(dir.path(), {"frames/walk1.bmp"}, "");

        if (another) {
            EXPECT_EQ(r.out, notWritten("frames/temp/walk1.bmp.bmp", "frames/temp is a link of another user's"));
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(listDir(dir / "elsewhere"), std::vector<std::string>{});
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(listDir(dir / "elsewhere"), std::vector<std::string>{"walk1.bmp.bmp"});
        }
    }
}
