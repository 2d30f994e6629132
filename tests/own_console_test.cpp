// A run in a console of its own ends with the dialogue's pause, in every
// mode, so that a window that Windows opened for the tool alone (a drop of
// files on the program, a double click) stays until its messages have been
// read. From a console window that another program holds (cmd.exe's, a
// terminal's), or with standard input that is not a console, nothing
// changes.
//
// Wine stands in for Explorer: started from a terminal, it gives the program
// a console of its own, as Windows does for a drop, while `wine cmd /c` runs
// it in cmd.exe's console, as from a console window. On Linux a terminal
// always belongs to the shell that stays.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <regex>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "texts.h"
#include "tool_run.h"

namespace {

Bytes solid(Rgb c) { return bmp24(3, 2, std::vector<Rgb>(6, c)); }

// The same program started by cmd.exe in its own console window: under
// Wine, `wine cmd /c Z:\path\spriteconv.exe`.
std::vector<std::string> fromCmdWindow(std::vector<std::string> words)
{
    std::string exe = "Z:" + words.back();
    for (char &c : exe)
        if (c == '/')
            c = '\\';
    words.back() = "cmd";
    words.push_back("/c");
    words.push_back(exe);
    return words;
}

struct TerminalRun {
    std::string shown;  // what the terminal showed, without its control sequences and blanks
    int status = -1;    // -1: it did not end within the time limit
    bool keyTyped = false;
};

// What a terminal shows is text among cursor movements (Wine's console
// draws each character by itself); blanks are drawn as movements too.
std::string withoutControls(const std::string &out)
{
    std::string text = std::regex_replace(out, std::regex("\x1b\\[[0-9;?]*[@-~]"), "");
    std::string shown;
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n')
            shown += c;
    return shown;
}

// Runs the words with args on a new terminal in dir; once the terminal
// shows a pause's prompt, calls atThePause and types one key.
TerminalRun onTerminal(const std::string &dir, std::vector<std::string> words, const std::vector<std::string> &args,
                       const std::function<void()> &atThePause = [] {})
{
    words.insert(words.end(), args.begin(), args.end());
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        unsetenv("DISPLAY");
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(121);
    }
    TerminalRun run;
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(master);
            run.shown = withoutControls(out);
            return run;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;  // the terminal has no program left
            out.append(buf, static_cast<size_t>(n));
        }
        if (!run.keyTyped && withoutControls(out).find("Pressanykey") != std::string::npos) {
            atThePause();
            run.keyTyped = true;
            if (write(master, "x", 1) != 1)
                break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    run.shown = withoutControls(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string shown;  // what the tool prints before any pause, blanks and line ends left out
    int status;
    std::vector<std::string> written;
};

const Case cases[] = {
    {"FilesNamedWhole", {"frames/walk1.bmp", "frames/walk2.bmp"}, "", 0, {"frames/temp/walk1.bmp.bmp", "frames/temp/walk2.bmp.bmp"}},
    {"FileThatCannotBeLoaded", {"frames/walk1.bmp", "frames/walk9.bmp"}, "frames/walk9.bmpnotfound.", 255,
     {"frames/temp/walk1.bmp.bmp"}},
    {"List", {"frames/", "walk1", "walk2"}, "", 0, {"temp/walk1.bmp", "temp/walk2.bmp"}},
    {"PrefixAlone", {"-v"}, "", 0, {}},
    {"Version", {"--version"}, "spriteconv" SPRITECONV_VERSION, 0, {}},
};

class OwnConsole : public ::testing::TestWithParam<Case> {};

void prepare(const TempDir &dir)
{
    writeFile(dir / "frames/walk1.bmp", solid({10, 20, 30}));
    writeFile(dir / "frames/walk2.bmp", solid({30, 20, 10}));
}

void expectWritten(const TempDir &dir, const Case &c)
{
    for (const std::string &output : c.written)
        EXPECT_EQ(readOutput(dir / output).error, "") << output;
}

// Started on a console of its own, every mode ends with the pause.
TEST_P(OwnConsole, EndsWithThePause)
{
    if (!windowsBuild())
        GTEST_SKIP() << "a terminal always belongs to the shell that started the tool";
    const Case &c = GetParam();
    TempDir dir;
    prepare(dir);
    // The window may be closed at the pause: by then every output is
    // written, and no folder of part files is left beside them.
    std::vector<std::string> partsFolders;
    const TerminalRun r = onTerminal(dir.path(), toolCommand(), c.args, [&] {
        for (const char *folder : {"temp/.spriteconv-parts", "frames/temp/.spriteconv-parts"})
            if (exists(dir / folder))
                partsFolders.push_back(folder);
    });
    EXPECT_TRUE(r.keyTyped) << r.shown;
    EXPECT_EQ(partsFolders, std::vector<std::string>{});
    EXPECT_EQ(r.status, c.status) << r.shown;
    EXPECT_EQ(r.shown.rfind(c.shown + "Pressanykey", 0), 0u) << r.shown;
    expectWritten(dir, c);
}

// Started from a console that another program holds, no mode but the
// dialogue pauses: the window stays open with the messages in it.
TEST_P(OwnConsole, FromAConsoleWindowNothingChanges)
{
    TempDir dir;
    prepare(dir);
    const std::vector<std::string> words = windowsBuild() ? fromCmdWindow(toolCommand()) : toolCommand();
    const TerminalRun r = onTerminal(dir.path(), words, GetParam().args);
    EXPECT_FALSE(r.keyTyped) << r.shown;
    EXPECT_EQ(r.status, GetParam().status) << r.shown;
    EXPECT_EQ(r.shown, GetParam().shown);
    expectWritten(dir, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, OwnConsole, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
