// What both fuzzing harnesses share: afl++'s persistent-mode hooks (or,
// built without afl++, one input read from standard input), and the write
// of an input to the file the tool then loads by name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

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
