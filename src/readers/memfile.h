// Library file handles of our own: the readers hand the decoder a checked
// copy in memory, and the writer sends an output to a Replacement in large
// blocks, noting every failed write itself (the library's own file writer
// ignores the result of its last flush and of closing the file).
#pragma once

#include <cstddef>

#include <allegro.h>

#include "platform.h"

struct MemoryReader {
    const unsigned char *data;
    std::size_t size;
    std::size_t pos;  // reads past size see end of file
};

struct ReplacementWriter {
    static constexpr std::size_t blockSize = 16 * 1024;
    Replacement *target;
    std::size_t used = 0;  // bytes of block waiting; flushed when full and at close
    unsigned char block[blockSize];
};

// Null when the library cannot allocate the handle. Close with pack_fclose.
PACKFILE *openMemoryReader(MemoryReader &reader);
// Closing the handle flushes what is pending; see target->failed after it.
PACKFILE *openReplacementWriter(ReplacementWriter &writer);
