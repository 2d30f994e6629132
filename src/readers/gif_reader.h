// Reads a GIF held in memory with giflib, image by image through its
// record-level calls (never its whole-file read, which holds every frame at
// once), and builds for each frame the BMP copy that the library's BMP
// decoder reads: the canvas as a viewer shows it (gif_canvas.h), with the
// library's mask colour to go where it is clear.
//
// What a frame is: an image whose graphic control extension gives a delay
// above zero ends a frame, and the images before it without one are parts
// of it (a high-colour still drawn as tiles); the last image ends the last
// frame. A GIF with a looping extension (NETSCAPE2.0 or ANIMEXTS1.0) and no
// delay anywhere is an animation of one image a frame. Without either, the
// whole file is one picture.
//
// A file is read whole or not at all: parseGif decodes every image to its
// end before any frame is built, so that a damaged file gives no frame.
// Whatever follows the last whole image is ignored when it is not a record
// (a missing trailer, stray bytes, an extension cut short): many writers
// leave the trailer out.
//
// Transparency: the image's transparent index leaves the canvas as it was;
// the canvas is clear at the start, where a disposal to the background
// clears it, and where restoring the previous canvas makes it clear again.
// The background colour is never painted, as no current viewer paints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Why a file is refused, in the order the checks run: the first that fails
// names it. For the tests and the fuzzing harness; users see only that the
// file cannot be loaded.
enum class GifRefusal {
    none,           // accepted
    notGif,         // no GIF87a or GIF89a signature, or no whole screen descriptor
    pictureSize,    // a logical screen outside the readers' limits
    imageCut,       // the file ends inside an image: its descriptor, its colour table or its data
    codeSize,       // an image's LZW code size other than 1 to 8
    imageData,      // damaged data: a code past the table, a clear code followed by no literal,
                    // or the end code or the last sub-block before the last pixel
    noImage,        // no image at all
    tooManyPixels,  // frames of more than 2^30 canvas pixels together, or images of more than 2^31
    tooManyFrames,  // more than 65,536 frames
};

// The enumerator's name, for reports.
const char *refusalName(GifRefusal reason);

// What the file is, once parsed.
struct GifHeader {
    std::uint32_t width = 0, height = 0;  // the logical screen: every frame's size
    std::size_t images = 0;
    std::size_t frames = 0;
    bool delays = false;   // some image has a delay above zero
    bool loops = false;    // a looping extension
    bool oneTable = true;  // no image has a table of its own
};

// Bounds on what one file may hold, so that no file keeps the tool busy or
// fills a disk: about 3 GiB of BMPs, twice that in decoded pixels, and as
// many outputs as eleven minutes of frames at 100 a second (a few bytes of
// empty images a frame would otherwise write a million files).
constexpr std::uint64_t maxGifFramePixels = std::uint64_t(1) << 30;
constexpr std::uint64_t maxGifImagePixels = std::uint64_t(1) << 31;
constexpr std::size_t maxGifFrames = 65536;

// GifRefusal::none with header filled, or why the file is refused.
GifRefusal parseGif(const std::vector<unsigned char> &file, GifHeader &header);

struct Transparency;

// What a frame's copy is: a TGA of 8-bit indices over the one table of the
// file, or a BMP of 24-bit colours (gif_canvas.h).
enum class GifCopy { indexedTga, colourBmp };

// Receives each frame in turn, in two steps: read takes its copy and where
// it is clear; once the canvas has been disposed of and any part of it
// saved for that has been let go, finish is called. A step returns false to
// stop. So a frame's copy, the library's own picture of it and the saved
// canvas are never all held at the largest screens alongside the library's
// picture at the working depth.
struct GifFrameSink {
    std::function<bool(const std::vector<unsigned char> &copy, GifCopy kind, const Transparency &clear)> read;
    std::function<bool()> finish;
};

// Builds the frames of a file that parseGif accepted, handing each to sink.
// False when sink stopped or the file could not be read again as it was.
bool copyGifFrames(const GifHeader &header, const std::vector<unsigned char> &file, const GifFrameSink &sink);
