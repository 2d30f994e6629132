// Reads a PNG held in memory and builds the copy that the library's PNG
// add-on reads: the signature, IHDR, the palette (filled out with black to
// every index the bit depth can name), a valid tRNS (a palette picture's
// alpha, or a grey or RGB picture's colour key), the image data in chunks of
// at most 1 MiB, and IEND. Every other chunk is dropped: none of them changes
// a pixel once gamma correction is off, and the add-on gives no way to
// silence the warnings libpng prints about them on standard error or to set
// libpng's limits for them.
//
// Reads every colour type and bit depth the PNG rules allow (grey at 1, 2, 4,
// 8 and 16 bits, palette at 1, 2, 4 and 8, RGB, grey with alpha and RGBA at 8
// and 16), interlaced (Adam7) or not.
//
// Refuses a file for the reasons of PngRefusal below. The image data is
// inflated here once, into a small buffer that is thrown away, and refused
// unless it is one zlib stream that ends, with a good check value, after
// exactly the bytes the header implies, every row starting with a known
// filter type: libpng would fail on anything else only after the add-on has
// allocated the picture, which it then never frees, or would warn on
// standard error and load. Compressed bytes
// after the end of the stream, and IDAT chunks after other chunks that follow
// the image data, are left out of the copy, as libpng reads none of them. A
// file cut short after whole image data, or with no IEND, loads.
//
// Alpha reaches the add-on as the file holds it: an RGBA or grey-and-alpha
// picture's channel, a palette's tRNS entries and a grey or RGB picture's
// colour key. The add-on decodes such a picture at 32 bits with 8 bits of
// alpha, and the PNG decoder of images.cpp gives the mask colour to its
// transparent pixels by transparency.h's rule, a PNG's transparency being
// always meant (a picture clear everywhere is the mask colour everywhere):
// copyPng notes none itself, as it never unfilters the image data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Why a file is refused, in the order the reader looks: the first that fails
// names it. For the tests and the fuzzing harness; users see only that the
// file cannot be loaded.
enum class PngRefusal {
    none,           // accepted
    notPng,         // no PNG signature, or too short to hold one and an IHDR
    noHeader,       // a first chunk other than a 13-byte IHDR
    crc,            // a bad CRC on IHDR, PLTE or IDAT
    pictureSize,    // over 2^31 - 1, outside the readers' limits, or wider than libpng's own 1,000,000 pixels
    headerField,    // a bit depth, colour type, compression, filter or interlace method the rules do not allow
    chunkLength,    // a chunk length over 2^31 - 1
    chunkType,      // a chunk type that is not four letters
    noPalette,      // a palette picture's image data before any PLTE
    secondPalette,  // a second PLTE
    palette,        // a palette picture's PLTE after its image data, empty, over 256 entries or not of whole entries
    criticalChunk,  // an unknown critical chunk
    noImageData,    // no IDAT before the end
    // Found only by inflating the image data, while the copy is made:
    imageData,      // image data that is not one whole zlib stream of exactly the picture's rows
};

// The enumerator's name, for reports.
const char *refusalName(PngRefusal reason);

// What IHDR states, and where the chunks the copy is built from lie in the file.
struct PngHeader {
    std::uint32_t width = 0, height = 0;          // pixels
    unsigned depth = 0;                           // bits per sample (per index for palette pictures)
    unsigned colourType = 0;
    bool interlaced = false;                      // Adam7
    const unsigned char *ihdr = nullptr;          // the IHDR chunk, from its length to its CRC
    const unsigned char *plte = nullptr;          // a palette picture's PLTE data
    std::size_t plteEntries = 0;                  // of those, the ones the bit depth can name
    const unsigned char *trns = nullptr;          // tRNS data, when libpng takes it without a word
    std::size_t trnsLength = 0;                   // bytes
    const unsigned char *imageData = nullptr;     // the one run of IDAT chunks libpng reads, from the
    const unsigned char *imageDataEnd = nullptr;  // first one's length to past the last one's CRC
};

// The reader of reader.h. The header points into the file, which must
// outlive it. copy refuses only imageData, which takes inflating.
PngRefusal parsePng(const std::vector<unsigned char> &file, PngHeader &header);

struct Transparency;

PngRefusal copyPng(const PngHeader &header, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy,
                   Transparency &transparent);

// parsePng for a PNG held inside another file.
PngRefusal parsePngBytes(const unsigned char *data, std::size_t size, PngHeader &header);
