// Coverage-guided fuzzing of the PNG path: each input goes through the
// tool's own loading path (our reader, then the library's PNG add-on on the
// reader's copy) as a file named .png, or .bmp when it starts with "BM", so
// that BMPs holding a PNG are reached too. Built only on request
// (-DSPRITECONV_FUZZ=ON with afl++'s compilers; fuzz/run drives it).
//
// Almost every mutation of a chunk breaks its CRC, and almost every
// mutation of compressed data breaks the zlib stream, both of which our
// reader refuses first. So the length of an input picks what is mended
// before it is loaded: a length of 4n as it is; 4n + 1 and 4n + 3 with every
// CRC mended; 4n + 2 with the IDAT chunks holding the rows uncompressed,
// which are deflated into one IDAT, and then every CRC mended. The seeds
// come in all three kinds.
//
// Two faults that do not crash count as crashes (the harness aborts): a PNG
// that our reader accepts but the add-on refuses (libpng failing after the
// add-on has allocated the picture leaks it), and anything written on
// standard error (libpng's warnings, which the tool must never print).
//
// Under afl-fuzz it runs in persistent mode, many inputs per process. Built
// without afl++, or given files as arguments, it loads each file once, so
// that crashes can be replayed under a debugger or valgrind; given files, it
// prints for each the reason our reader gives (PngRefusal, or BmpRefusal for
// a BMP holding a PNG; "none" when it accepts the file), which fuzz/run
// counts over the inputs the fuzzer found.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "bmp_png.h"
#include "bytes.h"
#include "images.h"
#include "png_reader.h"
#include "reader.h"
#include "reader_limits.h"

#include "harness.h"

namespace {

// Where the first PNG signature starts; with none, less than 8 bytes before the end.
std::size_t signatureAt(const std::vector<unsigned char> &bytes)
{
    static const unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::size_t at = 0;
    while (at + 8 <= bytes.size() && std::memcmp(bytes.data() + at, signature, 8) != 0)
        ++at;
    return at;
}

// Gives every whole chunk after the first PNG signature its right CRC.
void mendCrcs(std::vector<unsigned char> &bytes)
{
    std::size_t at = signatureAt(bytes);
    for (at += 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = readBe32(bytes.data() + at);
        if (length > bytes.size() - at - 12)
            break;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data() + at + 4, static_cast<uInt>(4 + length));
        setBe32(bytes.data() + at + 8 + length, static_cast<std::uint32_t>(crc));
        at += 12 + std::size_t(length);
    }
}

// Deflates the data of all IDAT chunks into one IDAT where the first was.
void deflateImageData(std::vector<unsigned char> &bytes)
{
    std::size_t at = signatureAt(bytes);
    if (at + 8 > bytes.size())
        return;
    std::vector<unsigned char> out(bytes.begin(), bytes.begin() + static_cast<long>(at + 8)), raw;
    std::size_t firstIdat = 0;
    for (at += 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = readBe32(bytes.data() + at);
        if (length > bytes.size() - at - 12)
            break;
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) {
            if (firstIdat == 0)
                firstIdat = out.size();
            raw.insert(raw.end(), bytes.begin() + static_cast<long>(at + 8), bytes.begin() + static_cast<long>(at + 8 + length));
        } else {
            out.insert(out.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 12 + length));
        }
        at += 12 + std::size_t(length);
    }
    out.insert(out.end(), bytes.begin() + static_cast<long>(at), bytes.end());
    if (firstIdat == 0) {
        bytes = out;
        return;
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> chunk(12 + size);
    if (compress2(chunk.data() + 8, &size, raw.data(), static_cast<uLong>(raw.size()), 1) != Z_OK)
        return;
    chunk.resize(12 + size);
    setBe32(chunk.data(), static_cast<std::uint32_t>(size));
    std::memcpy(chunk.data() + 4, "IDAT", 4);
    out.insert(out.begin() + static_cast<long>(firstIdat), chunk.begin(), chunk.end());
    bytes = out;
}

// The tool reads files by name, so each input becomes one in a private folder.
struct Inputs {
    std::string png, bmp;
};

// Loads one input, and returns the reason our reader gives for it (after
// the mending its length asks for) when report is set.
const char *loadOnce(const Inputs &in, const unsigned char *data, std::size_t size, bool report)
{
    const std::string &path = size >= 2 && data[0] == 'B' && data[1] == 'M' ? in.bmp : in.png;
    static std::vector<unsigned char> mended;
    if (size % 4 != 0) {
        mended.assign(data, data + size);
        if (size % 4 == 2)
            deflateImageData(mended);
        mendCrcs(mended);
        data = mended.data();
        size = mended.size();
    }
    if (!writeInput(path, data, size))
        return "not written";
    bool accepted = false;
    const char *reason = "";
    if (&path == &in.png) {
        std::vector<unsigned char> file(data, data + size), copy;
        Transparency transparent;
        const PngRefusal refused = readFile<parsePng, copyPng>(file, copy, transparent);
        accepted = size <= maxFileBytes && refused == PngRefusal::none;
        reason = refusalName(refused);
    } else if (report) {
        std::vector<unsigned char> file(data, data + size), copy;
        Transparency transparent;
        reason = refusalName(readFile<parseBmpHoldingPng, copyBmpHoldingPng>(file, copy, transparent));
    }
    const LibraryLoad load = loadWithLibrary(path);
    if (accepted && !load.loaded)
        fault("accepted by the reader, refused by the add-on");
    if (load.wroteError)
        std::abort();
    return reason;
}

} // namespace

int main(int argc, char **argv)
{
    if (!startImageLibrary())
        return 1;
    useWorkingDepth();
    InputFolder folder("png_fuzz");
    if (!folder.made())
        return 1;
    const Inputs in{folder.file("input.png"), folder.file("input.bmp")};
    const bool ran = eachInput(
        argc, argv, "/tmp/png_fuzz_stderr.XXXXXX",
        [&](const char *name, const std::vector<unsigned char> &bytes) {
            std::printf("%s: %s\n", name, loadOnce(in, bytes.data(), bytes.size(), true));
            std::fflush(stdout);
        },
        [&](const unsigned char *data, std::size_t size) { loadOnce(in, data, size, false); });
    return ran ? 0 : 1;
}
