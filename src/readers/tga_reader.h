// Reads a TGA held in memory and builds the copy that the library's TGA
// decoder reads safely: the same picture with every pixel present, no image
// ID, left-to-right rows, and for colour-mapped pictures a map of all 256
// entries with each entry at its own index. An RLE picture stays RLE, its
// packets cut at row ends where they cross one (the library reads packets
// much faster than raw pixels); the rest are uncompressed.
//
// Reads colour-mapped (8-bit, up to 256 entries of 8, 15, 16, 24 or 32 bits,
// from any first index), true-colour (15, 16, 24, 32 bits) and grey (8-bit,
// 16-bit grey and alpha, and uncompressed 1-bit in rows of whole bytes)
// pictures, plain or RLE, with rows stored either way. RLE packets may cross
// row ends, as TGA 1.0 writers let them; the stream is decoded as one run of
// pixels over the whole picture. A colour map beside true-colour pixels,
// which none of them uses, is skipped, whatever its length.
//
// Refuses a file for the reasons of TgaRefusal below. Pixels missing from a
// short file are zero; map indices the file gives no entry are black.
//
// Alpha reaches no pixel of the copy. Where the descriptor declares it for
// true-colour pixels (8 bits of 32, 1 bit of 16), the copy holds the mask
// colour, bright magenta, at every transparent pixel (transparency.h's
// rule), put there in the same pass that cuts the packets, and the
// library's decoder makes it its own mask colour; grey and alpha pairs and
// colour maps lose their alpha. Alpha that is 0 at every pixel is a channel
// nobody filled, and no alpha, unless a version 2 extension area's
// attributes type says the alpha bits are alpha (3, or 4: premultiplied):
// then the picture is clear everywhere. Any other type (0, none; 1 and 2,
// undefined) is left to the pixels, as a file without the area: writers
// that fill the alpha leave the type at 0 often enough that alpha found in
// the pixels is kept.
#pragma once

#include <cstddef>
#include <vector>

// Why a file is refused, in the order the reader looks: the first that fails
// names it. For the tests; users see only that the file cannot be loaded.
enum class TgaRefusal {
    none,          // accepted
    tooShort,      // shorter than the 18-byte header
    imageType,     // an unknown image type
    mapType,       // an unknown colour-map type
    pixelSize,     // a pixel size, or a colour map or none, that does not fit the image type (1-bit RLE among them)
    pictureSize,   // outside the readers' limits
    mapEntrySize,  // a colour-map entry size not read
    mapLength,     // a colour-mapped picture's map of over 256 entries
    mapCut,        // the file ends inside the image ID or the colour map, used or not
    noPixelData,   // an uncompressed picture with no byte of pixel data
};

// The enumerator's name, for reports.
const char *refusalName(TgaRefusal reason);

// What the header states, in the units the copy needs.
struct TgaHeader {
    unsigned type = 0;            // colour-mapped 1, true-colour 2 or grey 3, without the RLE flag
    bool rle = false;
    bool hasMap = false;          // colour-map type 1
    unsigned mapFirst = 0;        // index of the first map entry stored
    unsigned mapLength = 0;       // map entries stored
    unsigned mapEntryBits = 0;
    unsigned mapEntryBytes = 0;   // 0 for an entry size not read
    unsigned width = 0;           // pixels
    unsigned height = 0;          // pixels
    unsigned bits = 0;            // per stored pixel
    unsigned pixelBytes = 0;      // per stored pixel
    bool mirrored = false;        // rows stored right pixel first
    unsigned alphaBits = 0;       // per pixel, as the descriptor declares them
    bool alphaMeant = false;      // an extension area says the alpha bits are alpha (attributes type 3 or 4)
    std::size_t mapStart = 0;     // file offset of the colour map, past the image ID
    std::size_t dataStart = 0;    // file offset of the pixels, past the map
};

// The reader of reader.h: every refusal is parseTga's, as missing pixels
// are read as zeros.
TgaRefusal parseTga(const std::vector<unsigned char> &file, TgaHeader &header);

struct Transparency;

// The copy (above), with the mask colour where the picture is transparent;
// transparent is left as it is.
TgaRefusal copyTga(const TgaHeader &header, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy,
                   Transparency &transparent);
