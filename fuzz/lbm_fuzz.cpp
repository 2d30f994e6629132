// Coverage-guided fuzzing of the LBM path: each input goes through the
// tool's own loading path (our reader, then the library's TGA
// reader on the copy) as a file named .lbm. Built only on request
// (-DSPRITECONV_FUZZ=ON with afl++'s compilers; fuzz/run lbm drives it).
//
// Most insertions and deletions break the length of the chunk they land in,
// which our reader refuses first. So the length of an input picks what is
// mended before it is loaded: a length of 4n as it is; any other with the
// FORM's length set to the file's and the last chunk's cut or stretched to
// the end of the file. The seeds come in both kinds.
//
// Two faults that do not crash count as crashes (the harness aborts): an
// LBM that our reader accepts but whose copy the library refuses (the copy
// is a plain TGA that it must always read), and anything written on
// standard error.
//
// Under afl-fuzz it runs in persistent mode, many inputs per process. Built
// without afl++, or given files as arguments, it loads each file once, so
// that crashes can be replayed under a debugger or valgrind.
#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "images.h"
#include "lbm_reader.h"
#include "reader.h"
#include "reader_limits.h"

#include "harness.h"

namespace {

// Gives the FORM the file's length and makes the last chunk reach the end.
void mendLengths(std::vector<unsigned char> &bytes)
{
    if (bytes.size() < 12)
        return;
    setBe32(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size() - 8));
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::size_t data = at + 8, length = readBe32(bytes.data() + at + 4);
        if (length >= bytes.size() - data || data + length + (length & 1) + 8 > bytes.size()) {
            setBe32(bytes.data() + at + 4, static_cast<std::uint32_t>(bytes.size() - data));
            return;
        }
        at = data + length + (length & 1);
    }
}

void loadOnce(const std::string &path, const unsigned char *data, std::size_t size)
{
    static std::vector<unsigned char> mended;
    if (size % 4 != 0) {
        mended.assign(data, data + size);
        mendLengths(mended);
        data = mended.data();
        size = mended.size();
    }
    if (!writeInput(path, data, size))
        return;
    std::vector<unsigned char> file(data, data + size), copy;
    Transparency transparent;
    const bool accepted = size <= maxFileBytes && readFile<parseLbm, copyLbm>(file, copy, transparent) == LbmRefusal::none;
    const LibraryLoad load = loadWithLibrary(path);
    if (accepted != load.loaded)
        fault(accepted ? "accepted by the reader, refused by the library" : "loaded, but the reader refuses it");
    if (load.wroteError)
        std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    if (!startImageLibrary())
        return 1;
    useWorkingDepth();
    InputFolder folder("lbm_fuzz");
    if (!folder.made())
        return 1;
    const std::string input = folder.file("input.lbm");
    const bool ran = eachInput(
        argc, argv, "/tmp/lbm_fuzz_stderr.XXXXXX",
        [&](const char *, const std::vector<unsigned char> &bytes) { loadOnce(input, bytes.data(), bytes.size()); },
        [&](const unsigned char *data, std::size_t size) { loadOnce(input, data, size); });
    return ran ? 0 : 1;
}
