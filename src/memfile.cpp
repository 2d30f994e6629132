/*
 * Backs the library's file handles with memory through two tables of callbacks, one for reading
 * and one for writing. The library passes each callback the userdata pointer given at opening,
 * which leads back to the caller's MemoryReader or MemoryWriter. All state, such as the read
 * position and the failure flag, lives in that object, so it must outlive the handle.
 */
#include "memfile.h"

#include <cstring>
#include <new>

namespace {

MemoryReader &reader(void *userdata) { return *static_cast<MemoryReader *>(userdata); }
MemoryWriter &writer(void *userdata) { return *static_cast<MemoryWriter *>(userdata); }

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
    // Nothing is stored: stepping back makes the next read return the byte already there, which is
    // c only if c was the last one read.
    if (r.pos == 0)
        return EOF;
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
    // Moves forward from the current position and stops at the end: with size 10 and pos 7, an
    // offset of 5 gives 10. Comparing with what is left avoids overflow in pos + step.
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

// The callbacks run inside the library's C code: no exception may leave them.
int writerPutc(int c, void *userdata)
{
    MemoryWriter &w = writer(userdata);
    try {
        w.bytes.push_back(static_cast<unsigned char>(c));
        // Masked so that a stored 0xFF passed as -1 returns 255, not EOF.
        return c & 0xFF;
    } catch (const std::bad_alloc &) {
        w.failed = true;
        return EOF;
    }
}

long writerFwrite(const void *p, long n, void *userdata)
{
    MemoryWriter &w = writer(userdata);
    if (n <= 0)
        return 0;
    try {
        const unsigned char *bytes = static_cast<const unsigned char *>(p);
        w.bytes.insert(w.bytes.end(), bytes, bytes + n);
        return n;
    } catch (const std::bad_alloc &) {
        w.failed = true;
        return 0;
    }
}

int refuseGetc(void *) { return EOF; }
int refuseUngetc(int, void *) { return EOF; }
long refuseFread(void *, long, void *) { return 0; }
int refuseFseek(void *, int) { return -1; }
int alwaysEof(void *) { return 1; }

// Stays set after a failed append, even if later writes succeed.
int writerError(void *userdata) { return writer(userdata).failed; }

const PACKFILE_VTABLE readerTable = {
    closeNothing, readerGetc, readerUngetc, readerFread, refusePutc, refuseFwrite, readerFseek, readerFeof, noError,
};

const PACKFILE_VTABLE writerTable = {
    closeNothing, refuseGetc, refuseUngetc, refuseFread, writerPutc, writerFwrite, refuseFseek, alwaysEof, writerError,
};

} // namespace

PACKFILE *openMemoryReader(MemoryReader &r) { return pack_fopen_vtable(&readerTable, &r); }

PACKFILE *openMemoryWriter(MemoryWriter &w) { return pack_fopen_vtable(&writerTable, &w); }
