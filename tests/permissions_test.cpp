// The permissions of what the tool makes: a replaced output keeps the
// permissions its file had, but never hands setuid or setgid to another
// owner or group; new outputs and the folders made for them get what the
// user's umask leaves, whatever temp's own permissions are.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bmp_fixture.h"
#include "tool_run.h"

namespace {

const char noUnixPermissions[] = "Windows files and folders have no Unix permissions";

Bytes solid(Rgb c) { return bmp24(2, 2, std::vector<Rgb>(4, c)); }

struct Owner {
    uid_t uid;
    gid_t gid;
};

Owner rootOwner() { return {0, 0}; }

Owner nobodyOwner()
{
    const passwd *nobody = getpwnam("nobody");
    return nobody ? Owner{nobody->pw_uid, nobody->pw_gid} : Owner{65534, 65534};
}

// A mode as chmod spells it, so that a failure reads as one.
std::string octal(unsigned mode)
{
    char text[16];
    std::snprintf(text, sizeof text, "0%o", mode);
    return text;
}

struct Status {
    unsigned mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

Status statusOf(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<unsigned>(info.st_mode & 07777), info.st_uid, info.st_gid};
}

// Runs the tool with this umask, restoring the tests' own afterwards.
RunResult runWithUmask(mode_t mask, const std::string &dir, const std::vector<std::string> &args,
                       const std::string &input, const RunOptions &options = {})
{
    const mode_t saved = umask(mask);
    const RunResult r = runTool(dir, args, input, options);
    umask(saved);
    return r;
}

// --- a replaced output ----------------------------------------------------

enum class Who { root, ordinaryUser };

struct ReplacedCase {
    const char *name;
    unsigned mode;      // the old output's
    Who fileOwner;      // who owns the old output
    bool nobodysGroup;  // the old output's group: nobody's, or its owner's
    Who runner;         // who runs the tool
    unsigned expected;  // the new output's mode
};

class ReplacedOutput : public ::testing::TestWithParam<ReplacedCase> {};

// temp is a link to a folder outside the run's own, so that the old output
// keeps the owner the row gives it when the run's folder is handed to the
// ordinary user (a change of owner would clear its setuid and setgid).
TEST_P(ReplacedOutput, KeepsItsPermissionsButNoSpecialBitsForAnotherOwner)
{
    SKIP_ON_WINDOWS(noUnixPermissions);
    const ReplacedCase &c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the old output its owner";
    if (c.runner == Who::ordinaryUser && !whyNoOrdinaryUser().empty())
        GTEST_SKIP() << whyNoOrdinaryUser();
    TempDir dir, outside;
    chmod(outside.path().c_str(), 0777);
    writeFile(dir / "walk1.bmp", solid({10, 20, 30}));
    writeFile(outside / "walk1.bmp", solid({1, 1, 1}));
    const Owner owner = c.fileOwner == Who::root ? rootOwner() : nobodyOwner();
    const gid_t group = c.nobodysGroup ? nobodyOwner().gid : owner.gid;
    ASSERT_EQ(chown((outside / "walk1.bmp").c_str(), owner.uid, group), 0);
    ASSERT_EQ(chmod((outside / "walk1.bmp").c_str(), c.mode), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (dir / "temp").c_str()), 0);
    RunOptions options;
    options.ordinaryUser = c.runner == Who::ordinaryUser;
    const RunResult r = runWithUmask(022, dir.path(), {"./", "walk1"}, "", options);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(outputIs(outside / "walk1.bmp", 2, 2, std::vector<Rgb>(4, through16({10, 20, 30}))));
    const Status now = statusOf(outside / "walk1.bmp");
    const Owner runner = c.runner == Who::root ? rootOwner() : nobodyOwner();
    EXPECT_EQ(now.uid, runner.uid);
    EXPECT_EQ(octal(now.mode), octal(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReplacedOutput,
    ::testing::Values(
        ReplacedCase{"OwnFileKeepsSetuidAndSetgid", 06755, Who::root, false, Who::root, 06755},
        ReplacedCase{"OrdinaryUsersOwnFileKeepsThem", 06755, Who::ordinaryUser, false, Who::ordinaryUser, 06755},
        ReplacedCase{"AnotherOwnersFileLosesThem", 06755, Who::ordinaryUser, false, Who::root, 0755},
        ReplacedCase{"RootsFileLosesThemToAnOrdinaryUser", 06755, Who::root, false, Who::ordinaryUser, 0755},
        // The same owner, another group: setgid would give the new group.
        ReplacedCase{"AnotherGroupLosesSetgid", 06755, Who::root, true, Who::root, 04755},
        ReplacedCase{"StickyBitStaysForAnotherOwner", 01640, Who::ordinaryUser, false, Who::root, 01640},
        ReplacedCase{"StickyBitStaysForAnOrdinaryUser", 01600, Who::ordinaryUser, false, Who::ordinaryUser, 01600},
        ReplacedCase{"PlainModeStays", 0604, Who::ordinaryUser, false, Who::root, 0604}),
    [](const ::testing::TestParamInfo<ReplacedCase> &info) { return std::string(info.param.name); });

// --- new outputs and their folders ----------------------------------------

struct UmaskCase {
    const char *name;
    bool ordinaryUser;
};

class MadeUnderTheUmask : public ::testing::TestWithParam<UmaskCase> {
protected:
    void SetUp() override
    {
        SKIP_ON_WINDOWS(noUnixPermissions);
        if (GetParam().ordinaryUser && !whyNoOrdinaryUser().empty())
            GTEST_SKIP() << whyNoOrdinaryUser();
    }
    RunOptions options() const
    {
        RunOptions o;
        o.ordinaryUser = GetParam().ordinaryUser;
        return o;
    }
};

// A group-shared project: its members' umask is 002, and what the tool
// makes is theirs to write too, in both modes.
TEST_P(MadeUnderTheUmask, AGroupSharedUmaskGivesGroupWritableFoldersAndOutputs)
{
    TempDir dir;
    writeFile(dir / "frames/run/walk1.bmp", solid({10, 20, 30}));
    RunResult r = runWithUmask(002, dir.path(), {"./", "frames/run/walk1.bmp"}, "", options());
    EXPECT_EQ(r.status, 0);
    r = runWithUmask(002, dir.path(), {}, "frames/idle/walk\n1\n", options());
    EXPECT_EQ(r.status, 0);  // frames/idle/walk1.bmp is not there: its folder is made only for an output
    writeFile(dir / "frames/walk1.bmp", solid({10, 20, 30}));
    r = runWithUmask(002, dir.path(), {}, "frames/walk\n1\n", options());
    EXPECT_EQ(r.status, 0);
    for (const char *folder : {"temp", "temp/frames", "temp/frames/run"})
        EXPECT_EQ(octal(statusOf(dir / folder).mode), "0775") << folder;
    for (const char *output : {"temp/frames/run/walk1.bmp.bmp", "temp/frames/walk_dec1.bmp"})
        EXPECT_EQ(octal(statusOf(dir / output).mode), "0664") << output;
    EXPECT_FALSE(exists(dir / "temp/frames/idle"));
}

// A private temp keeps its own permissions, and what is made inside it gets
// the umask's, not temp's: the folder guards what is below it.
TEST_P(MadeUnderTheUmask, APrivateTempGivesItsFoldersTheUmasksPermissions)
{
    TempDir dir;
    writeFile(dir / "frames/walk1.bmp", solid({10, 20, 30}));
    ASSERT_EQ(mkdir((dir / "temp").c_str(), 0700), 0);
    ASSERT_EQ(chmod((dir / "temp").c_str(), 0700), 0);
    const RunResult r = runWithUmask(022, dir.path(), {"./", "frames/walk1.bmp"}, "", options());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(octal(statusOf(dir / "temp").mode), "0700");
    EXPECT_EQ(octal(statusOf(dir / "temp/frames").mode), "0755");
    EXPECT_EQ(octal(statusOf(dir / "temp/frames/walk1.bmp.bmp").mode), "0644");
}

INSTANTIATE_TEST_SUITE_P(Users, MadeUnderTheUmask,
                         ::testing::Values(UmaskCase{"TheTestsUser", false}, UmaskCase{"AnOrdinaryUser", true}),
                         [](const ::testing::TestParamInfo<UmaskCase> &info) { return std::string(info.param.name); });

}  // namespace
