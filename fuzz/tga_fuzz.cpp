// Coverage-guided fuzzing of the TGA path: each input goes through the
// tool's own loading path (our reader, with its mask colour put into the
// copy, then the library's TGA decoder on that copy) as a file named .tga.
// Built only on request (-DSPRITECONV_FUZZ=ON with afl++'s compilers;
// fuzz/run tga drives it).
//
// A TGA has no checksum or length that a mutation breaks, so inputs are
// loaded as they are.
//
// Two faults that do not crash count as crashes (the harness aborts): a TGA
// that our reader accepts but whose copy the library refuses (the copy is a
// picture it must always read, every pixel present), and anything written
// on standard error.
//
// Under afl-fuzz it runs in persistent mode, many inputs per process. Built
// without afl++, or given files as arguments, it loads each file once, so
// that crashes can be replayed under a debugger or valgrind; given files, it
// prints for each the reason our reader gives (TgaRefusal; "none" when it
// accepts the file), which fuzz/run counts over the inputs the fuzzer found.
#include <cstdio>
#include <string>
#include <vector>

#include "images.h"
#include "reader.h"
#include "reader_limits.h"
#include "tga_reader.h"

#include "harness.h"

namespace {

const char *loadOnce(const std::string &path, const unsigned char *data, std::size_t size)
{
    if (!writeInput(path, data, size))
        return "not written";
    std::vector<unsigned char> file(data, data + size), copy;
    Transparency transparent;
    const TgaRefusal refused = readFile<parseTga, copyTga>(file, copy, transparent);
    const bool accepted = size <= maxFileBytes && refused == TgaRefusal::none;
    const LibraryLoad load = loadWithLibrary(path);
    if (accepted != load.loaded)
        fault(accepted ? "accepted by the reader, refused by the library" : "loaded, but the reader refuses it");
    if (load.wroteError)
        std::abort();
    return refusalName(refused);
}

} // namespace

int main(int argc, char **argv)
{
    if (!startImageLibrary())
        return 1;
    useWorkingDepth();
    InputFolder folder("tga_fuzz");
    if (!folder.made())
        return 1;
    const std::string input = folder.file("input.tga");
    const bool ran = eachInput(
        argc, argv, "/tmp/tga_fuzz_stderr.XXXXXX",
        [&](const char *name, const std::vector<unsigned char> &bytes) {
            std::printf("%s: %s\n", name, loadOnce(input, bytes.data(), bytes.size()));
            std::fflush(stdout);
        },
        [&](const unsigned char *data, std::size_t size) { loadOnce(input, data, size); });
    return ran ? 0 : 1;
}
