// The closing pause on a terminal turns echo and line editing off while it
// waits for a key. Whatever ends the process during that wait (Ctrl-C, a
// kill, a hangup), or stops it (Ctrl-Z), the terminal must be left as it
// was found: a shell that does not repair it itself, such as dash, would go
// on without echo.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tool_run.h"

namespace {

struct Ending {
    const char *name;
    int signal;
    // What the user does: a key that makes the terminal send the signal,
    // or "" for a signal sent to the terminal's processes (a kill, a
    // hangup).
    std::string typed;
};

struct Session {
    std::string printed;  // everything the terminal showed
    bool paused = false;  // the tool reached its pause, echo off
};

bool echoOff(int master)
{
    termios t;
    return tcgetattr(master, &t) == 0 && !(t.c_lflag & ECHO);
}

// dash runs the tool on a new terminal, then reports how it ended and the
// terminal's settings, as the next command of a user's session would find
// them. dash only traps the signal: a trapped signal is at its default again
// in the programs it starts, so the tool meets it as it would in a shell.
// The dialogue's answers by default: a frame that is not there ends it at once.
Session endThePauseWith(const std::string &dir, const Ending &ending, const std::string &answers = "zz\n1\n")
{
    const std::string script =
        "trap : INT QUIT TERM HUP; cd \"$1\" || exit 9; \"$0\"; "
        "echo \"ended $?\"; stty -a; echo done";
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        execlp("dash", "dash", "-c", script.c_str(), SPRITECONV_BINARY, dir.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    Session session;
    if (write(master, answers.data(), answers.size()) < 0)
        throw std::runtime_error("cannot type on the terminal");
    bool signalled = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            session.printed.append(buf, static_cast<std::size_t>(n));
        }
        // The pause has begun once its prompt is shown and echo is off.
        if (!signalled && session.printed.find("Press any key to continue") != std::string::npos && echoOff(master)) {
            session.paused = true;
            signalled = true;
            if (!ending.typed.empty()) {
                if (write(master, ending.typed.data(), ending.typed.size()) < 0)
                    break;
            } else {
                kill(-pid, ending.signal);  // dash traps it; the tool meets it
            }
        }
        if (session.printed.find("\ndone") != std::string::npos)
            break;
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return session;
}

// The words of `stty -a` after the tool ended.
std::vector<std::string> settingsShown(const std::string &printed)
{
    std::vector<std::string> words;
    const std::string::size_type at = printed.find("ended ");
    if (at == std::string::npos)
        return words;
    std::istringstream in(printed.substr(at));
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool has(const std::vector<std::string> &words, const std::string &word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

class EndedAtThePause : public ::testing::TestWithParam<Ending> {};

TEST_P(EndedAtThePause, LeavesTheTerminalAsItWas)
{
    SKIP_ON_WINDOWS("the pause on Windows is cmd.exe's own");
    if (system("command -v dash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs dash, a shell that does not repair the terminal itself";
    const Ending &ending = GetParam();
    TempDir dir;
    const Session session = endThePauseWith(dir.path(), ending);
    ASSERT_TRUE(session.paused) << session.printed;
    const std::vector<std::string> words = settingsShown(session.printed);
    ASSERT_FALSE(words.empty()) << session.printed;
    // Ended by the signal itself, as the shell must see it.
    EXPECT_EQ(words[1], std::to_string(128 + ending.signal)) << session.printed;
    for (const char *setting : {"echo", "icanon", "isig", "iexten"}) {
        EXPECT_TRUE(has(words, setting)) << setting << " in\n" << session.printed;
        EXPECT_FALSE(has(words, std::string("-") + setting)) << setting << " in\n" << session.printed;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedAtThePause,
                         ::testing::Values(Ending{"CtrlC", SIGINT, "\x03"}, Ending{"CtrlBackslash", SIGQUIT, "\x1c"},
                                           Ending{"Terminated", SIGTERM, ""}, Ending{"HungUp", SIGHUP, ""}),
                         [](const ::testing::TestParamInfo<Ending> &info) { return std::string(info.param.name); });

// The outputs are all written before the pause: a run ended there leaves
// no folder of part files behind in temp, empty or not.
TEST(InterruptedAtThePause, LeavesNoPartsFolder)
{
    SKIP_ON_WINDOWS("the pause on Windows is cmd.exe's own");
    if (system("command -v dash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs dash, a shell that does not repair the terminal itself";
    TempDir dir;
    writeFile(dir / "walk1.bmp", bmp24(2, 2, std::vector<Rgb>(4, Rgb{10, 20, 30})));
    // Not an image: replaced without a question, through a part file.
    writeFile(dir / "temp/walk_dec1.bmp", Bytes{'o', 'l', 'd'});
    const Session session = endThePauseWith(dir.path(), Ending{"CtrlC", SIGINT, "\x03"}, "walk\n1\n");
    ASSERT_TRUE(session.paused) << session.printed;
    EXPECT_EQ(readOutput(dir / "temp/walk_dec1.bmp").error, "");
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec1.bmp"}) << session.printed;
}

// Reads the terminal until `done` says it has what it waits for, or a few
// seconds have gone.
bool readUntil(int master, std::string &printed, const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                return done();
            printed.append(buf, static_cast<std::size_t>(n));
        }
    }
    return true;
}

bool lineEditingOn(int master)
{
    termios t;
    return tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) && (t.c_lflag & ICANON);
}

// Ctrl-Z at the pause, in an interactive dash with job control: the shell
// takes the terminal back as the tool leaves it; `fg` brings the pause back
// with its own settings, and a key ends it.
TEST(StoppedAtThePause, GivesTheTerminalBackAndTakesItAgainWhenBroughtBack)
{
    SKIP_ON_WINDOWS("the pause on Windows is cmd.exe's own");
    if (system("command -v dash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs dash, a shell that does not repair the terminal itself";
    TempDir dir;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        FAIL() << "forkpty failed";
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(120);
        setenv("PS1", "$ ", 1);
        unsetenv("ENV");
        execlp("dash", "dash", "-i", static_cast<char *>(nullptr));
        _exit(127);
    }
    const auto type = [&](const std::string &keys) {
        return write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    };
    std::string printed;
    ASSERT_TRUE(type(std::string("'") + SPRITECONV_BINARY + "'\nzz\n1\n"));
    const bool paused = readUntil(master, printed, [&] {
        return printed.find("Press any key to continue") != std::string::npos && echoOff(master);
    });
    bool stopped = false, back = false, ended = false;
    if (paused) {
        ASSERT_TRUE(type("\x1a"));
        stopped = readUntil(master, printed, [&] { return printed.find("Stopped") != std::string::npos; });
        readUntil(master, printed, [&] { return printed.find("$ ", printed.find("Stopped")) != std::string::npos; });
        EXPECT_TRUE(lineEditingOn(master)) << "at the shell's prompt after Ctrl-Z:\n" << printed;
        ASSERT_TRUE(type("fg\n"));
        back = readUntil(master, printed, [&] { return echoOff(master); });
        const std::string::size_type before = printed.size();
        ASSERT_TRUE(type("k"));
        // What is typed before the pause has ended is dropped with the key.
        readUntil(master, printed, [&] { return printed.find("$ ", before) != std::string::npos; });
        ASSERT_TRUE(type("echo \"ended $?\"; exit\n"));
        ended = readUntil(master, printed, [&] { return printed.find("ended 0") != std::string::npos; });
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    ASSERT_TRUE(paused) << printed;
    EXPECT_TRUE(stopped) << printed;
    EXPECT_TRUE(back) << "the pause's own settings again after fg:\n" << printed;
    EXPECT_TRUE(ended) << printed;
}

}  // namespace
