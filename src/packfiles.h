// Library file handles of our own, beside images.cpp, the one door to the
// library: the memory reader hands the decoder a checked copy, and the
// writer sends a picture to an Output (output.h) in large blocks, so that
// every failed write is noted (the library's own file writer ignores the
// result of its last flush and of closing the file).
#pragma once

#include <cstddef>

#include <allegro.h>

#include "output.h"

struct MemoryReader {
    const unsigned char *data;
    std::size_t size;
    std::size_t pos;  // reads past size see end of file
};

struct OutputWriter {
    static constexpr std::size_t blockSize = 16 * 1024;
    Output *target;
    std::size_t used = 0;  // bytes of block waiting; flushed when full and at close
    unsigned char block[blockSize];
};

// Null when the library cannot allocate the handle. Close with pack_fclose.
PACKFILE *openMemoryReader(MemoryReader &reader);
// Closing the handle flushes what is pending; outputFailed(*target) says
// whether everything was written.
PACKFILE *openOutputWriter(OutputWriter &writer);
