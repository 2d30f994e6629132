/*
 * Lets Allegro read from memory and write to an Output through two callback tables. The library
 * passes each callback the MemoryReader or OutputWriter given at opening, so that object must
 * outlive the handle. Reads advance pos through the caller's bytes; writes gather in block and
 * reach the Output when it is full or the handle closes. Calls in the wrong direction fail or
 * report end of file.
 */
#include "packfiles.h"

#include <cstring>

namespace {

MemoryReader &reader(void *userdata) { return *static_cast<MemoryReader *>(userdata); }
OutputWriter &writer(void *userdata) { return *static_cast<OutputWriter *>(userdata); }

void flush(OutputWriter &w)
{
    // The result is not returned here: the Output remembers a failure, and writerError reads it
    // back.
    writeOutput(*w.target, w.block, w.used);
    w.used = 0;
}

int closeNothing(void *) { return 0; }
int noError(void *) { return 0; }

int readerGetc(void *userdata)
{
    MemoryReader &r = reader(userdata);
    return r.pos < r.size ? r.data[r.pos++] : EOF;
}

int readerUngetc(int c, void *userdata)
{
    MemoryReader &r = reader(userdata);
    if (r.pos == 0)
        return EOF;
    // Only the position moves, since data is const: c must be the byte just read.
    --r.pos;
    return c;
}

long readerFread(void *p, long n, void *userdata)
{
    MemoryReader &r = reader(userdata);
    if (n <= 0 || r.pos >= r.size)
        return 0;
    std::size_t count = static_cast<std::size_t>(n);
    if (count > r.size - r.pos)
        count = r.size - r.pos;
    std::memcpy(p, r.data + r.pos, count);
    r.pos += count;
    return static_cast<long>(count);
}

int readerFseek(void *userdata, int offset)
{
    MemoryReader &r = reader(userdata);
    if (offset < 0)
        return -1;
    std::size_t step = static_cast<std::size_t>(offset);
    // Comparing with the bytes left avoids an overflowing sum, given pos <= size: at pos 90 of
    // 100, a step of 20 stops at 100.
    r.pos = step > r.size - r.pos ? r.size : r.pos + step;
    return 0;
}

int readerFeof(void *userdata)
{
    MemoryReader &r = reader(userdata);
    return r.pos >= r.size;
}

int refusePutc(int, void *) { return EOF; }
long refuseFwrite(const void *, long, void *) { return 0; }

#if defined(__GNUC__)
#define COLD_PATH __attribute__((noinline, cold))
#else
#define COLD_PATH
#endif

COLD_PATH int flushThenPut(OutputWriter &w, int c)
{
    flush(w);
    // flush has set used to 0, so this byte starts the block afresh.
    w.block[w.used++] = static_cast<unsigned char>(c);
    return c & 0xFF;
}

// The library calls this once for every byte of an output, so the common
// case stays free of calls (and of the register saving they bring).
int writerPutc(int c, void *userdata)
{
    OutputWriter &w = writer(userdata);
    if (w.used == OutputWriter::blockSize)
        return flushThenPut(w, c);
    w.block[w.used++] = static_cast<unsigned char>(c);
    return c & 0xFF;
}

long writerFwrite(const void *p, long n, void *userdata)
{
    const unsigned char *bytes = static_cast<const unsigned char *>(p);
    for (long i = 0; i < n; ++i)
        writerPutc(bytes[i], userdata);
    // Counts bytes accepted into the block, even after a failed write; a negative n wrote nothing
    // and gives 0.
    return n < 0 ? 0 : n;
}

int writerClose(void *userdata)
{
    flush(writer(userdata));
    return 0;
}

int refuseGetc(void *) { return EOF; }
int refuseUngetc(int, void *) { return EOF; }
long refuseFread(void *, long, void *) { return 0; }
int refuseFseek(void *, int) { return -1; }
int alwaysEof(void *) { return 1; }

// Bytes still waiting in block have not been tried, so the final answer comes only after closing.
int writerError(void *userdata) { return outputFailed(*writer(userdata).target); }

const PACKFILE_VTABLE readerTable = {
    closeNothing, readerGetc, readerUngetc, readerFread, refusePutc, refuseFwrite, readerFseek, readerFeof, noError,
};

const PACKFILE_VTABLE writerTable = {
    writerClose, refuseGetc, refuseUngetc, refuseFread, writerPutc, writerFwrite, refuseFseek, alwaysEof, writerError,
};

} // namespace

PACKFILE *openMemoryReader(MemoryReader &r) { return pack_fopen_vtable(&readerTable, &r); }

PACKFILE *openOutputWriter(OutputWriter &w)
{
    // Drops bytes left from an earlier use of the same writer.
    w.used = 0;
    return pack_fopen_vtable(&writerTable, &w);
}
