// What the fuzzing harnesses share: afl++'s persistent-mode hooks (or,
// built without afl++, one input read from standard input), standard error
// in a file of its own, and the reads and writes of inputs: a file named on
// the command line, and the file the tool then loads by name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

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
