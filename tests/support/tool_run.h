// Runs the real spriteconv binary as a user would, in a folder of its own,
// and reads back what it wrote.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bmp_fixture.h"

#include <gtest/gtest.h>

// Which build the tests run. By default the binary this build made; the
// environment variable SPRITECONV_RUNNER, when set, is instead the command
// that starts the tool, words separated by blanks, absolute paths (for
// instance "wine /abs/path/spriteconv.exe"); the tool's arguments follow it.
// SPRITECONV_TARGET=windows says that this command runs the Windows build,
// so that expected texts follow that platform.
bool windowsBuild();

// The words that start the tool, as runTool starts it: SPRITECONV_RUNNER
// split at blanks, or the binary this build made; for a test that starts it
// some other way (on a terminal, from a script).
std::vector<std::string> toolCommand();

// A text with its line ends as the tool prints them on this platform:
// unchanged on Linux, every "\n" as "\r\n" on Windows, where standard
// output is in text mode.
std::string nl(const std::string &text);

// Passes when out is text (as nl() prints it) followed by the console pause:
// nothing more on Linux, where the pause is silent when input is not a
// terminal; on Windows the command interpreter's own prompt, one line in
// its own words (they differ between Windows and Wine).
::testing::AssertionResult printedThenPaused(const std::string &out, const std::string &text);

// A spelling of a name, any bytes, that the build under test can be given
// as it is, on the command line and as a file: unchanged on Linux. On
// Windows names travel as UTF-16 and reach the tool in UTF-8 (the program
// runs in UTF-8), so bytes that are not UTF-8 cannot reach it at all; each
// byte is spelled as its character in code page 1252 instead, the code page
// such a byte would belong to on a Western system, which leaves a stray
// character where a stray byte was.
std::string hostName(const std::string &toolName);

// Ends a test that cannot exist on Windows, saying why.
#define SKIP_ON_WINDOWS(reason)      \
    do {                             \
        if (windowsBuild())          \
            GTEST_SKIP() << (reason); \
    } while (0)

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status 0..255, or 128 + signal; -1 when killed at the time limit
    // runOnTerminal only: what a program reading the terminal after the tool
    // (the user's shell) found waiting there.
    std::string pendingInput;
};

struct RunOptions {
    // Bytes, as `ulimit -f` sets it; SIGXFSZ is at its default, as for a user,
    // so a tool that does not ignore it is killed by it.
    long fileSizeLimit = -1;
    // A file the tool's standard output goes to instead of the test's pipe
    // (such as /dev/full, where every write fails); empty for the pipe.
    std::string standardOutput;
    // When the tests run as root: the tool runs as an ordinary user
    // (nobody), whom file permissions bind as they bind users, with the run's
    // folder and everything in it handed to that user first. As anyone else
    // it runs as the tests' own user, an ordinary one already.
    bool ordinaryUser = false;
    // The tool starts with no standard output at all.
    bool closedOutput = false;
    // The tool's standard output is a pipe whose reader has gone, as in
    // `spriteconv | head` once head has ended. SIGPIPE is at its default, as
    // a shell starts every program, so a tool that does not ignore it is
    // killed by it.
    bool outputReaderGone = false;
    // DISPLAY as the tool finds it; empty: not set, as on a machine without one.
    std::string display;
    // Seconds after which the tool is killed and the run counts as one that
    // never ended (status -1); 0: no limit. For a run that could hang, so
    // that the test fails instead.
    int timeLimit = 0;
    // A shared library the tool starts with (LD_PRELOAD), standing in for
    // system calls as another system makes them; empty for none.
    std::string preload;
};

// Why the tool cannot run as an ordinary user here, in one line; "" when it
// can. The Windows build cannot (Wine runs only in a prefix of its user's
// own), nor a binary that such a user cannot reach.
std::string whyNoOrdinaryUser();

// Runs body in a process of its own as the ordinary user (nobody), as a
// test run as root does what another user would; true when it returned true.
bool asNobody(const std::function<bool()> &body);

RunResult runTool(const std::string &dir, const std::vector<std::string> &args, const std::string &input,
                  const RunOptions &options = {});

// A fresh private folder, removed with everything in it at the end of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void writeFile(const std::string &path, const Bytes &bytes);
Bytes readFile(const std::string &path);
bool exists(const std::string &path);
// Names in a folder, sorted; empty when the folder is missing.
std::vector<std::string> listDir(const std::string &path);

// An output as the tool must write it: an uncompressed 24-bit BMP with a
// 40-byte header. `error` says what is wrong when it is not one.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // top row first
    std::string error;
};
Picture readOutput(const std::string &path);

// Passes when the output at path is a w x h picture with these pixels.
::testing::AssertionResult outputIs(const std::string &path, int width, int height, const std::vector<Rgb> &expected);

// Runs the tool on a pseudo-terminal, as in a terminal window: types
// `typed`, waits until `waitFor` has been printed, then types `then`.
// Returns everything printed (line ends as the terminal shows them), the
// exit status and what was left unread on the terminal for the next program;
// status -1 when the tool did not end within a few seconds.
RunResult runOnTerminal(const std::string &dir, const std::string &typed, const std::string &waitFor,
                        const std::string &then);
