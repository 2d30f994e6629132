// The recipes of the documents, run as they are written there: each is read
// from its document (a Markdown block after a line `<!-- checked: NAME -->`,
// a batch file from README.txt by its first lines), run by bash (a batch
// file by Wine's cmd, against the Windows build) with `spriteconv` standing
// for the build under test, over fixtures of every format they name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>

#include "gif_fixture.h"
#include "other_fixture.h"
#include "png_fixture.h"
#include "tool_run.h"
#include "two_pixel_fixture.h"

#ifndef SPRITECONV_SOURCE_DIR
#error "SPRITECONV_SOURCE_DIR must name the sources, whose documents hold the recipes"
#endif

namespace {

const Rgb red{200, 10, 10}, green{10, 200, 10}, blue{10, 10, 200};

Bytes solid(Rgb c) { return bmp24(3, 2, std::vector<Rgb>(6, c)); }

std::string textOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The code block after `<!-- checked: name -->` in a Markdown document of
// the sources, as a reader copies it (the block's own indent taken away).
std::string recipe(const std::string &document, const std::string &name)
{
    const std::vector<std::string> lines = linesOf(textOf(std::string(SPRITECONV_SOURCE_DIR) + "/" + document));
    const std::string marker = "<!-- checked: " + name + " -->";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(marker) == std::string::npos)
            continue;
        const std::string::size_type indent = lines[i].find_first_not_of(' ');
        std::string code;
        std::size_t j = i + 1;
        if (j >= lines.size() || lines[j].find("```") == std::string::npos)
            break;
        for (++j; j < lines.size() && lines[j].find("```") == std::string::npos; ++j)
            code += lines[j].substr(std::min(indent, lines[j].size())) + "\n";
        return code;
    }
    ADD_FAILURE() << document << " has no recipe " << name;
    return "";
}

std::string quoted(const std::string &word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct ScriptRun {
    std::string out;
    int status = -1;
};

// Runs a script with bash in dir, `spriteconv` being the build under test.
ScriptRun runBash(const std::string &dir, const std::string &script)
{
    std::string define = "spriteconv() { ";
    for (const std::string &w : toolCommand())
        define += quoted(w) + " ";
    define += "\"$@\"; }\n";
    writeFile(dir + "/.recipe.sh", Bytes(define.begin(), define.end()));
    {
        std::ofstream out(dir + "/.recipe.sh", std::ios::app);
        out << script;
    }
    const std::string command = "cd " + quoted(dir) + " && bash .recipe.sh 2>&1 </dev/null; echo \"status $?\"";
    ScriptRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        run.out.append(buf, n);
    pclose(pipe);
    const std::string::size_type at = run.out.rfind("status ");
    if (at != std::string::npos) {
        run.status = std::atoi(run.out.c_str() + at + 7);
        run.out.erase(at);
    }
    std::remove((dir + "/.recipe.sh").c_str());
    return run;
}

// --- README.md ---------------------------------------------------------------

// A re-run of a sequence answers every overwrite question with 1.
TEST(Recipes, EveryOverwriteQuestionAnswered)
{
    TempDir dir;
    for (int n = 1; n <= 3; ++n)
        writeFile(dir / ("walk" + std::to_string(n) + ".bmp"), solid(red));
    const std::string re = recipe("README.md", "overwrite-all");
    ASSERT_NE(re.find("yes 1"), std::string::npos) << re;
    ASSERT_EQ(runBash(dir.path(), re).status, 0);
    for (int n = 1; n <= 3; ++n)
        writeFile(dir / ("walk" + std::to_string(n) + ".bmp"), solid(blue));
    const ScriptRun r = runBash(dir.path(), re);
    EXPECT_EQ(r.status, 0) << r.out;
    std::size_t questions = 0;
    for (std::string::size_type at = r.out.find("already exist"); at != std::string::npos;
         at = r.out.find("already exist", at + 1))
        ++questions;
    EXPECT_EQ(questions, 3u) << r.out;
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(outputIs(dir / ("temp/walk_dec" + std::to_string(n) + ".bmp"), 3, 2,
                             std::vector<Rgb>(6, through16(blue))));
}

// The absolute prefix's glob, from a folder that holds none of the frames.
TEST(Recipes, AbsolutePrefixGlobFromAnyFolder)
{
    TempDir dir;
    writeFile(dir / "home/frames/walk1.bmp", solid(red));
    writeFile(dir / "home/frames/walk 2.bmp", solid(green));
    mkdir((dir / "elsewhere").c_str(), 0777);
    std::string re = recipe("README.md", "absolute-prefix");
    const std::string written = "/home/me/frames";
    ASSERT_NE(re.find(written), std::string::npos) << re;
    re.replace(re.find(written), written.size(), dir / "home/frames");
    const ScriptRun r = runBash(dir / "elsewhere", re);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(listDir(dir / "elsewhere/temp"), (std::vector<std::string>{"walk 2.bmp.bmp", "walk1.bmp.bmp"}));
    EXPECT_TRUE(outputIs(dir / "elsewhere/temp/walk 2.bmp.bmp", 3, 2, std::vector<Rgb>(6, through16(green))));
}

// The frames the rename loop is run over: one of every format it names,
// converted by a list into temp, where a name it would take is already taken.
void convertEveryFormat(const TempDir &dir, const std::string &tga)
{
    writeFile(dir / "walk_0001.png", twoPixelPng());
    writeFile(dir / tga, twoPixelTga());
    writeFile(dir / "walk_0003.pcx", makePcx24(2, 1, {red, green}));
    writeFile(dir / "walk_0004.lbm", twoPixelLbm());
    writeFile(dir / "walk_0005.bmp", solid(red));
    writeFile(dir / "walk_0006.iff", twoPixelLbm());
    writeFile(dir / "taken.png", twoPixelPng());
    writeFile(dir / "run.gif", twoFrameGif());
    writeFile(dir / "temp/taken.bmp", Bytes{'k'});
    const RunResult list = runTool(dir.path(), {"./", "walk_0001.png", tga, "walk_0003.pcx", "walk_0004.lbm",
                                                "walk_0005.bmp", "walk_0006.iff", "taken.png", "run.gif"},
                                   "");
    ASSERT_EQ(list.status, 0) << list.out;
}

// The rename loop after a list of every format it names; GIF frames keep
// their names, and a name already taken is not replaced.
TEST(Recipes, SourceExtensionDropped)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(convertEveryFormat(dir, "walk_0002.tga"));
    const ScriptRun r = runBash(dir.path(), recipe("README.md", "drop-extension"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(listDir(dir / "temp"),
              (std::vector<std::string>{"run.gif_dec1.bmp", "run.gif_dec2.bmp", "taken.bmp", "taken.png.bmp", "walk_0001.bmp",
                                        "walk_0002.bmp", "walk_0003.bmp", "walk_0004.bmp", "walk_0005.bmp", "walk_0006.bmp"}));
    EXPECT_EQ(readFile(dir / "temp/taken.bmp"), Bytes{'k'});
    EXPECT_EQ(readOutput(dir / "temp/walk_0004.bmp").error, "");
}

// --- README.txt in the Windows zip ----------------------------------------------

// The batch file of README.txt whose indented lines begin with `@echo off`
// and whose second line holds `lead`, as a user saves it (Windows line ends).
std::string batchFile(const std::string &lead)
{
    const std::vector<std::string> lines =
        linesOf(textOf(std::string(SPRITECONV_SOURCE_DIR) + "/packaging/README-windows.txt"));
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != "    @echo off" || lines[i + 1].find(lead) == std::string::npos)
            continue;
        std::string bat;
        // The block runs to the first line that is neither indented nor empty.
        for (std::size_t j = i; j < lines.size() && (lines[j].empty() || lines[j].rfind("    ", 0) == 0); ++j)
            bat += (lines[j].empty() ? "" : lines[j].substr(4)) + "\r\n";
        return bat;
    }
    ADD_FAILURE() << "README.txt has no batch file beginning " << lead;
    return "";
}

// Runs a batch file with Wine's cmd in dir, the .exe under test beside it.
ScriptRun runBatch(const std::string &dir, const std::string &name, const std::string &bat)
{
    const std::vector<std::string> words = toolCommand();
    writeFile(dir + "/" + name, Bytes(bat.begin(), bat.end()));
    writeFile(dir + "/spriteconv.exe", readFile(words.back()));
    const std::string command = "cd " + quoted(dir) + " && " + quoted(words.front()) + " cmd /c " + name +
                                " 2>&1 </dev/null; echo \"status $?\"";
    ScriptRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        run.out.append(buf, n);
    pclose(pipe);
    const std::string::size_type at = run.out.rfind("status ");
    if (at != std::string::npos) {
        run.status = std::atoi(run.out.c_str() + at + 7);
        run.out.erase(at);
    }
    std::remove((dir + "/" + name).c_str());
    std::remove((dir + "/spriteconv.exe").c_str());
    return run;
}

// A folder tree converted into one temp that keeps its folders, so that two
// folders' walk1 never meet; a file that fails in the middle is reported at
// the end as well as in its own message, and the rest are converted.
TEST(Recipes, FolderTreeKeptInsideTempOnWindows)
{
    if (!windowsBuild())
        GTEST_SKIP() << "a batch file for cmd.exe";
    TempDir dir;
    writeFile(dir / "top.bmp", solid(red));
    writeFile(dir / "run/walk1.png", twoPixelPng());
    writeFile(dir / "idle/walk1.png", twoPixelPng());
    writeFile(dir / "idle/deeper still/step 1.tga", twoPixelTga());
    writeFile(dir / "idle/broken.bmp", Bytes{'B', 'M', 1});
    writeFile(dir / "my walk/walk1.bmp", solid(blue));
    const std::string bat = batchFile("rem Converts every picture in this folder and the folders below it");
    const ScriptRun r = runBatch(dir.path(), "convert-tree.bat", bat);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("broken.bmp.bmp not found."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Some files were not converted"), std::string::npos) << r.out;
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{"idle", "my walk", "run", "top.bmp.bmp"}));
    EXPECT_EQ(listDir(dir / "temp/idle"), (std::vector<std::string>{"deeper still", "walk1.png.bmp"}));
    EXPECT_EQ(listDir(dir / "temp/idle/deeper still"), std::vector<std::string>{"step 1.tga.bmp"});
    EXPECT_EQ(listDir(dir / "temp/run"), std::vector<std::string>{"walk1.png.bmp"});
    EXPECT_TRUE(outputIs(dir / "temp/my walk/walk1.bmp.bmp", 3, 2, std::vector<Rgb>(6, through16(blue))));

    // Again, over its own outputs in temp, with nothing left to fail.
    std::remove((dir / "idle/broken.bmp").c_str());
    const ScriptRun again = runBatch(dir.path(), "convert-tree.bat", bat);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{"idle", "my walk", "run", "top.bmp.bmp"}));
}

TEST(Recipes, SourceExtensionDroppedOnWindows)
{
    if (!windowsBuild())
        GTEST_SKIP() << "a batch file for cmd.exe";
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(convertEveryFormat(dir, "walk 0002.tga"));
    const ScriptRun r = runBatch(dir.path(), "drop-extension.bat", batchFile("rem Renames temp\\walk_0001.png.bmp"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(listDir(dir / "temp"),
              (std::vector<std::string>{"run.gif_dec1.bmp", "run.gif_dec2.bmp", "taken.bmp", "taken.png.bmp",
                                        "walk 0002.bmp", "walk_0001.bmp", "walk_0003.bmp", "walk_0004.bmp",
                                        "walk_0005.bmp", "walk_0006.bmp"}));
    EXPECT_EQ(readFile(dir / "temp/taken.bmp"), Bytes{'k'});
}

} // namespace
