// "--help", "-h" (on Windows also "/?") and "--version" as the one and only
// argument are answered on standard output, with status 0, before anything
// is created; every other argument list is a conversion as before.
#include <gtest/gtest.h>

#include "texts.h"
#include "tool_run.h"

#ifndef SPRITECONV_VERSION
#error "SPRITECONV_VERSION must carry the project's version"
#endif

namespace {

const std::string usage =
    "Usage: spriteconv\n"
    "       spriteconv PREFIX [NAME...]\n"
    "       spriteconv --help | -h | --version\n"
    "\n"
    "Re-saves bitmap images (BMP, TGA, PCX, PNG, LBM) as uncompressed 24-bit BMP\n"
    "files in the folder \"temp\" under the current directory, made when missing;\n"
    "nothing is written anywhere else. Transparent pixels come out as magenta\n"
    "(255, 0, 255), the image library's mask colour.\n"
    "\n"
    "With no arguments, asks for a base name and a first number N, then converts\n"
    "BASE<N>.bmp (or BASE0<N>.bmp) to temp/BASE_dec<N>.bmp for N, N+1, ... until\n"
    "a frame is missing, asking before it replaces an output that loads.\n"
    "\n"
    "With arguments, converts each NAME, read from PREFIX + NAME (or PREFIX +\n"
    "NAME + \".bmp\"), to temp/NAME.bmp, replacing existing outputs, and stops at\n"
    "the first NAME that cannot be loaded or written.\n"
    "\n"
    "Exit status: 0 when the run is complete (a sequence ends at its first missing\n"
    "frame); 1 when the image library cannot be started; 255 (-1 on Windows) when\n"
    "an image cannot be loaded or written, an overwrite is refused, or anything\n"
    "else fails.\n"
    "\n"
    "Manual: man spriteconv once installed, man ./man/spriteconv.1 in the source\n"
    "folder (man is in the package man-db), spriteconv.txt in the Windows zip.\n";

struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string out;
    int status;
    std::vector<std::string> files;  // in the run's folder afterwards, sorted
};

const std::vector<std::string> nothing;
const std::vector<std::string> tempOnly{"temp"};

const Case cases[] = {
    {"help", {"--help"}, usage, 0, nothing},
    {"short help", {"-h"}, usage, 0, nothing},
    {"version", {"--version"}, "spriteconv " SPRITECONV_VERSION "\n", 0, nothing},
    // Only the exact words, alone, are requests; anything else is a prefix.
    {"other option alone is a prefix", {"-v"}, "", 0, tempOnly},
    {"near miss is a prefix", {"--helps"}, "", 0, tempOnly},
    {"upper case is a prefix", {"-H"}, "", 0, tempOnly},
    // cmd.exe's way of asking; elsewhere "/?" is a prefix like any other.
    {"slash question mark", {"/?"}, windowsBuild() ? usage : "", 0, windowsBuild() ? nothing : tempOnly},
    {"help with a name is a list", {"--help", "x"}, notFound("--helpx.bmp"), 255, tempOnly},
    {"version after a prefix is a name", {"frames/", "--version"}, notFound("frames/--version.bmp"), 255, tempOnly},
};

class Requests : public ::testing::TestWithParam<Case> {};

TEST_P(Requests, AnswerOnlyTheExactWordAlone)
{
    const Case &c = GetParam();
    TempDir dir;
    const RunResult r = runTool(dir.path(), c.args, "walk\n1\n");
    EXPECT_EQ(r.out, nl(c.out));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(listDir(dir.path()), c.files);
}

INSTANTIATE_TEST_SUITE_P(Usage, Requests, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += (*p == ' ') ? '_' : *p;
                             return name;
                         });

} // namespace

// Help that cannot be printed is no answer: the failure shows in the status.
TEST(Usage, AnswerThatCannotBePrintedFails)
{
    SKIP_ON_WINDOWS("Windows has no device on which every write fails");
    for (const char *request : {"--help", "--version"}) {
        TempDir dir;
        RunOptions options;
        options.standardOutput = "/dev/full";
        const RunResult r = runTool(dir.path(), {request}, "", options);
        EXPECT_EQ(r.status, 255) << request;
        EXPECT_EQ(r.err, "") << request;
        EXPECT_EQ(listDir(dir.path()), nothing) << request;
    }
}
