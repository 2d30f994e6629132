// Runs the real spriteconv binary as a user would, in a folder of its own,
// and reads back what it wrote.
#pragma once

#include <string>
#include <vector>

#include "bmp_fixture.h"

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status 0..255, or 128 + signal
    // runOnTerminal only: what a program reading the terminal after the tool
    // (the user's shell) found waiting there.
    std::string pendingInput;
};

struct RunOptions {
    // Bytes, as `ulimit -f` sets it; SIGXFSZ is at its default, as for a user,
    // so a tool that does not ignore it is killed by it.
    long fileSizeLimit = -1;
};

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

#include <gtest/gtest.h>

// Passes when the output at path is a w x h picture with these pixels.
::testing::AssertionResult outputIs(const std::string &path, int width, int height, const std::vector<Rgb> &expected);

// Runs the tool on a pseudo-terminal, as in a terminal window: types
// `typed`, waits until `waitFor` has been printed, then types `then`.
// Returns everything printed (line ends as the terminal shows them), the
// exit status and what was left unread on the terminal for the next program;
// status -1 when the tool did not end within a few seconds.
RunResult runOnTerminal(const std::string &dir, const std::string &typed, const std::string &waitFor,
                        const std::string &then);
