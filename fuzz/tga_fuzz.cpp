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
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <sys/stat.h>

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
    struct stat before {}, after {};
    fstat(2, &before);
    RGB palette[PAL_SIZE];
    fillWorkingPalette(palette);
    BITMAP *picture = loadPicture(path, palette);
    if (picture)
        releasePicture(picture);
    fstat(2, &after);
    if (accepted != (picture != nullptr)) {
        std::printf("%s\n", accepted ? "accepted by the reader, refused by the library" : "loaded, but the reader refuses it");
        std::fflush(stdout);
        std::abort();
    }
    if (after.st_size != before.st_size)
        std::abort();
    return refusalName(refused);
}

} // namespace

int main(int argc, char **argv)
{
    if (!startImageLibrary())
        return 1;
    useWorkingDepth();
    char folder[] = "/tmp/tga_fuzz.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string input = std::string(folder) + "/input.tga";
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            const std::vector<unsigned char> bytes = readInput(argv[i]);
            std::printf("%s: %s\n", argv[i], loadOnce(input, bytes.data(), bytes.size()));
            std::fflush(stdout);
        }
    } else {
        if (!fuzzEachInput("/tmp/tga_fuzz_stderr.XXXXXX",
                           [&](const unsigned char *data, std::size_t size) { loadOnce(input, data, size); }))
            return 1;
    }
    unlink(input.c_str());
    rmdir(folder);
    return 0;
}
