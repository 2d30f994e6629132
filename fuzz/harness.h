// What the fuzzing harnesses share: afl++'s persistent-mode hooks (or,
// built without afl++, one input read from standard input), standard error
// in a file of its own, the reads and writes of inputs (a file named on
// the command line, and the file the tool then loads by name, in a private
// folder), the library's load of that file, and a fault that aborts.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include "images.h"

#ifndef __AFL_FUZZ_TESTCASE_LEN
// Without afl++: one input from standard input.
static unsigned char fuzzBuffer[1 << 20];
static ssize_t fuzzLength;
#define __AFL_FUZZ_INIT() void afl_unused()
#define __AFL_FUZZ_TESTCASE_BUF fuzzBuffer
#define __AFL_FUZZ_TESTCASE_LEN fuzzLength
#define __AFL_INIT() (fuzzLength = read(0, fuzzBuffer, sizeof fuzzBuffer))
#define __AFL_LOOP(n) (fuzzRuns++ == 0)
static int fuzzRuns;
#endif

__AFL_FUZZ_INIT();

inline bool writeInput(const std::string &path, const unsigned char *data, std::size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

inline std::vector<unsigned char> readInput(const char *path)
{
    std::vector<unsigned char> bytes;
    if (FILE *f = std::fopen(path, "rb")) {
        unsigned char block[65536];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            bytes.insert(bytes.end(), block, block + n);
        std::fclose(f);
    }
    return bytes;
}

// Standard error goes to a file of its own, removed at once, so that its
// size tells whether anything was written there. pattern ends in XXXXXX.
inline bool standardErrorToOwnFile(std::string pattern)
{
    const int errorFile = mkstemp(&pattern[0]);
    if (errorFile < 0 || dup2(errorFile, 2) < 0)
        return false;
    unlink(pattern.c_str());
    return true;
}

// Hands load every input afl++ gives, in persistent mode, with standard
// error in a file of its own (standardErrorToOwnFile's pattern). False when
// that file cannot be made.
template <typename Load>
bool fuzzEachInput(const char *errorPattern, Load load)
{
    if (!standardErrorToOwnFile(errorPattern))
        return false;
    __AFL_INIT();
    unsigned char *data = __AFL_FUZZ_TESTCASE_BUF;
    while (__AFL_LOOP(10000)) {
        const long length = __AFL_FUZZ_TESTCASE_LEN;
        load(data, length < 0 ? std::size_t(0) : static_cast<std::size_t>(length));
    }
    return true;
}

// Files named on the command line are loaded once each, given(name, bytes),
// so that a finding can be replayed under a debugger or valgrind; with none,
// fuzzEachInput runs fuzzed(data, size). False when that cannot start.
template <typename Given, typename Fuzzed>
bool eachInput(int argc, char **argv, const char *errorPattern, Given given, Fuzzed fuzzed)
{
    if (argc <= 1)
        return fuzzEachInput(errorPattern, fuzzed);
    for (int i = 1; i < argc; ++i)
        given(argv[i], readInput(argv[i]));
    return true;
}

// The tool reads files by name, so each input becomes one in a folder of
// the harness's own, emptied and removed at the end.
class InputFolder {
public:
    explicit InputFolder(const std::string &name) : folder_("/tmp/" + name + ".XXXXXX")
    {
        made_ = mkdtemp(&folder_[0]) != nullptr;
    }
    InputFolder(const InputFolder &) = delete;
    InputFolder &operator=(const InputFolder &) = delete;
    ~InputFolder()
    {
        if (!made_)
            return;
        for (const std::string &file : files_)
            unlink(file.c_str());
        rmdir(folder_.c_str());
    }
    bool made() const { return made_; }
    std::string file(const std::string &name)
    {
        files_.push_back(folder_ + "/" + name);
        return files_.back();
    }

private:
    std::string folder_;
    std::vector<std::string> files_;
    bool made_ = false;
};

// The library loads path as the tool does; and whether anything was
// written on standard error meanwhile (a fault of its own to the harnesses).
struct LibraryLoad {
    bool loaded = false;
    bool wroteError = false;
};

inline LibraryLoad loadWithLibrary(const std::string &path)
{
    struct stat before {}, after {};
    fstat(2, &before);
    RGB palette[PAL_SIZE];
    fillWorkingPalette(palette);
    BITMAP *picture = loadPicture(path, palette);
    const bool loaded = picture != nullptr;
    if (picture)
        releasePicture(picture);
    fstat(2, &after);
    return {loaded, after.st_size != before.st_size};
}

// A fault that does not crash by itself: said on standard output, then a
// crash for afl-fuzz to keep.
[[noreturn]] inline void fault(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
    std::abort();
}
