// Coverage-guided fuzzing of the GIF path: each input goes through the
// tool's own loading path as a file named .gif (openPictures, then
// takePictures: our reader's parse, the building of every frame on the
// canvas, the library's TGA or BMP reader on each frame's copy, the mask
// colour). Built only on request (-DSPRITECONV_FUZZ=ON with afl++'s
// compilers; fuzz/run SECONDS gif drives it).
//
// GIF has no checksums and no lengths beyond its sub-blocks, so inputs are
// loaded as they are, with no mending.
//
// Faults that do not crash count as crashes (the harness aborts): parseGif
// and openPictures disagreeing about a file, or about its frame count; a
// file parseGif accepts whose frames the library refuses, that gives
// another number of frames than it promised, or a frame of another size
// than the logical screen or not at the working depth; and anything written
// on standard error.
//
// An input whose length is a multiple of 5 is stopped after its first frame,
// as the tool stops when a frame cannot be saved: takePictures must then say
// so, having built no other frame (and valgrind, run over the queue, that
// nothing is left behind).
//
// Work is bounded so that only a real hang outlasts afl-fuzz's timeout:
// inputs past maxInput bytes are skipped (LZW makes up to about 2700 pixels
// of a byte, so the decoding of an input stays within a few tens of
// millions of pixels), and the frames of a file whose frames hold more than
// maxFramePixels pixels together are not built, only parsed (the file's
// limits allow a few bytes to ask for 2^30 pixels of frames, which is work
// the tool must do, not a hang).
//
// Under afl-fuzz it runs in persistent mode, many inputs per process. Built
// without afl++, or given files as arguments, it loads each file once, so
// that crashes can be replayed under a debugger or valgrind; given files, it
// prints for each the reason parseGif gives ("none" when it accepts it) and
// the number of frames built.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <sys/stat.h>

#include "gif_reader.h"
#include "images.h"
#include "reader_limits.h"

#include "harness.h"

namespace {

constexpr std::size_t maxInput = 64 * 1024;
constexpr std::uint64_t maxFramePixels = std::uint64_t(1) << 22;

// The reason parseGif gives and how many frames were built, or -1 when none were.
struct Outcome {
    GifRefusal reason = GifRefusal::notGif;
    long frames = -1;
};

Outcome loadOnce(const std::string &path, const unsigned char *data, std::size_t size)
{
    Outcome outcome;
    if (size > maxInput || !writeInput(path, data, size))
        return outcome;
    const std::vector<unsigned char> file(data, data + size);
    GifHeader header;
    outcome.reason = parseGif(file, header);
    const bool accepted = outcome.reason == GifRefusal::none;

    struct stat before {}, after {};
    fstat(2, &before);
    RGB palette[PAL_SIZE];
    fillWorkingPalette(palette);
    Pictures *pictures = openPictures(path, palette);
    if (accepted != (pictures != nullptr))
        fault(accepted ? "accepted by parseGif, refused by openPictures" : "opened, but parseGif refuses it");
    if (pictures && pictureCount(*pictures) != header.frames)
        fault("openPictures counts other frames than parseGif");
    if (pictures && std::uint64_t(header.frames) * header.width * header.height <= maxFramePixels) {
        const bool stopEarly = size % 5 == 0;
        long frames = 0;
        bool refused = false, wrongSize = false;
        const bool taken = takePictures(*pictures, palette, [&](BITMAP *frame) {
            if (!frame) {
                refused = true;
                return false;
            }
            ++frames;
            if (static_cast<std::uint32_t>(frame->w) != header.width ||
                static_cast<std::uint32_t>(frame->h) != header.height || bitmap_color_depth(frame) != 16)
                wrongSize = true;
            releasePicture(frame);
            return !stopEarly;
        });
        if (refused)
            fault("accepted by parseGif, a frame refused by the library");
        if (wrongSize)
            fault("a frame of another size or depth than the logical screen");
        if (stopEarly ? taken || frames != 1 : !taken)
            fault(stopEarly ? "not stopped after the first frame" : "accepted by parseGif, its frames not built");
        if (!stopEarly && static_cast<std::size_t>(frames) != header.frames)
            fault("other frames built than parseGif counted");
        outcome.frames = frames;
    }
    closePictures(pictures);
    fstat(2, &after);
    if (after.st_size != before.st_size)
        fault("written on standard error");
    return outcome;
}

}  // namespace

int main(int argc, char **argv)
{
    if (!startImageLibrary())
        return 1;
    useWorkingDepth();
    InputFolder folder("gif_fuzz");
    if (!folder.made())
        return 1;
    const std::string input = folder.file("input.gif");
    const bool ran = eachInput(
        argc, argv, "/tmp/gif_fuzz_stderr.XXXXXX",
        [&](const char *name, const std::vector<unsigned char> &bytes) {
            const Outcome o = loadOnce(input, bytes.data(), bytes.size());
            if (bytes.size() > maxInput)
                std::printf("%s: skipped (over %zu bytes)\n", name, maxInput);
            else
                std::printf("%s: %s, %ld frames\n", name, refusalName(o.reason), o.frames);
        },
        [&](const unsigned char *data, std::size_t size) { loadOnce(input, data, size); });
    return ran ? 0 : 1;
}
