// "--help", "-h" (on Windows also "/?") and "--version" as the one and only
// argument are answered on standard output, with status 0, before anything
// is created; every other argument list is a conversion as before.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

#include "exit_status.h"
#include "texts.h"
#include "tool_run.h"

#ifndef SPRITECONV_VERSION
#error "SPRITECONV_VERSION must carry the project's version"
#endif

namespace {

// What "--help" prints, as a user's terminal gets it; asked once, as each
// start of the tool costs a moment under Wine.
const std::string &helpText()
{
    static const std::string text = [] {
        TempDir dir;
        return runTool(dir.path(), {"--help"}, "").out;
    }();
    return text;
}

// The text's lines, without their line ends (CR LF on Windows).
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The paragraph (lines up to a blank one) that begins with `opening`, or "".
std::string paragraph(const std::string &text, const std::string &opening)
{
    std::string found;
    bool inside = false;
    for (const std::string &line : linesOf(text)) {
        if (!inside && line.rfind(opening, 0) == 0)
            inside = true;
        else if (inside && line.empty())
            break;
        if (inside)
            found += line + "\n";
    }
    return found;
}

// The whole numbers a text spells out, signs included.
std::set<int> numbersIn(const std::string &text)
{
    std::set<int> numbers;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool sign = text[i] == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (!sign && !std::isdigit(static_cast<unsigned char>(text[i])))
            continue;
        std::size_t used = 0;
        numbers.insert(std::stoi(text.substr(i), &used));
        i += used - 1;
    }
    return numbers;
}

struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string out;
    int status;
    std::vector<std::string> files;  // in the run's folder afterwards, sorted
};

const std::vector<std::string> nothing;
const std::vector<std::string> tempOnly{"temp"};

// Stands for what "--help" prints: the usage text is asserted below by what
// it must say, and here every way of asking must give that same text.
const std::string sameAsHelp = "(what --help prints)";

const Case cases[] = {
    {"help", {"--help"}, sameAsHelp, 0, nothing},
    {"short help", {"-h"}, sameAsHelp, 0, nothing},
    {"version", {"--version"}, "spriteconv " SPRITECONV_VERSION "\n", 0, nothing},
    // Only the exact words, alone, are requests; anything else is a prefix.
    {"other option alone is a prefix", {"-v"}, "", 0, tempOnly},
    {"near miss is a prefix", {"--helps"}, "", 0, tempOnly},
    {"upper case is a prefix", {"-H"}, "", 0, tempOnly},
    {"a word alone is a prefix", {"help"}, "", 0, tempOnly},
    // cmd.exe's way of asking; elsewhere "/?" is a prefix like any other.
    {"slash question mark", {"/?"}, windowsBuild() ? sameAsHelp : "", 0, windowsBuild() ? nothing : tempOnly},
    {"help with a name is a list", {"--help", "x"}, notFound("--helpx.bmp"), 255, tempOnly},
    {"version after a prefix is a name", {"frames/", "--version"}, notFound("frames/--version.bmp"), 255, tempOnly},
};

class Requests : public ::testing::TestWithParam<Case> {};

TEST_P(Requests, AnswerOnlyTheExactWordAlone)
{
    const Case &c = GetParam();
    TempDir dir;
    const RunResult r = runTool(dir.path(), c.args, "walk\n1\n");
    if (c.out == sameAsHelp)
        EXPECT_EQ(r.out, helpText());
    else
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

// The usage text says how to run the tool both ways, what each exit status
// means, where the manual is, and fits an 80-column terminal.
TEST(Usage, HelpTextNamesBothModesTheStatusesAndTheManual)
{
    const std::string &text = helpText();
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_GE(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "Usage: spriteconv") << "the dialogue, with no arguments";
    EXPECT_EQ(lines[1], "       spriteconv PREFIX [NAME...]") << "the list of names";
    EXPECT_EQ(lines[2], "       spriteconv FILE...") << "files named whole";
    EXPECT_EQ(lines[3], "       spriteconv --help | -h | --version");
    EXPECT_NE(paragraph(text, "With no arguments,"), "") << text;
    EXPECT_NE(paragraph(text, "With arguments,"), "") << text;
    EXPECT_NE(paragraph(text, "When the first argument is an existing"), "") << text;
    EXPECT_NE(text.find("temp"), std::string::npos) << "where the outputs go";

    // Every status the tool returns, as a Unix shell shows it and, for the
    // failure, as cmd.exe does.
    const std::set<int> statuses = numbersIn(paragraph(text, "Exit status:"));
    for (int status : {exitComplete, exitNoLibrary, exitFailed & 0xff, exitFailed})
        EXPECT_EQ(statuses.count(status), 1u) << status << " is not in the exit statuses of:\n" << text;

    const std::string manual = paragraph(text, "Manual:");
    for (const char *where : {"man spriteconv", "man ./man/spriteconv.1", "spriteconv.txt"})
        EXPECT_NE(manual.find(where), std::string::npos) << where << " is not in:\n" << manual;

    for (const std::string &line : lines) {
        // Characters, not bytes: every byte but a UTF-8 continuation starts one.
        std::size_t columns = 0;
        for (unsigned char c : line)
            columns += (c & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << line;
    }
}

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
