// Library file handles over memory: the readers hand the decoder a checked
// copy this way, and the writer collects a whole output before it touches
// the disk.
#pragma once

#include <cstddef>
#include <vector>

#include <allegro.h>

struct MemoryReader {
    const unsigned char *data;
    std::size_t size;
    std::size_t pos;  // reads past size see end of file
};

struct MemoryWriter {
    std::vector<unsigned char> bytes;
    bool failed = false;  // out of memory while collecting
};

// Null when the library cannot allocate the handle. Close with pack_fclose.
PACKFILE *openMemoryReader(MemoryReader &reader);
PACKFILE *openMemoryWriter(MemoryWriter &writer);
