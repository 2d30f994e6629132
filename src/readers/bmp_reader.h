// Reads a BMP held in memory and builds the copy that the library's BMP
// decoder reads safely: always a 40-byte Windows header, rows bottom-up,
// the pixel data right where the decoder looks for it, and RLE streams
// rewritten so that no run, delta or missing end-of-bitmap can carry the
// decoder outside its picture. Pixel layouts the decoder has no case for are
// repacked into ones it has (bmp_layouts.h).
//
// Reads: OS/2 1.x (12-byte) and 2.x (16 to 64-byte) headers, Windows 40,
// 52, 56, 108 (V4) and 124 (V5) byte headers; 1, 2, 4, 8, 16, 24, 32 and 64
// bits uncompressed; RLE8, RLE4 and OS/2's RLE24; bit fields of any masks at
// 16 and 32 bits, also as Windows CE's alpha bit fields; top-down
// uncompressed files.
//
// Refuses a file whose headers cannot describe a real picture, for the
// reasons of BmpRefusal below. Embedded JPEG and PNG pictures and OS/2
// Huffman coding count as unknown compressions (a BMP holding a PNG is read
// through bmp_png.h instead).
//
// A damaged RLE stream is not refused: every pixel that lands inside the
// picture is kept, the rest is dropped, and pixels never written are index 0.
// Short uncompressed data is padded with zeros the same way. The copy's
// palette always has 256 entries: indices past the file's own are black.
//
// Alpha reaches no pixel of the copy. Bit fields with an alpha mask (in a
// header of 56 bytes or more, or Windows CE's fourth mask) say which pixels
// are transparent; every other layout declares no alpha, whatever the
// pixels' unused bits hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bmp_layouts.h"

constexpr std::size_t bmpFileHeaderSize = 14;

// Why a file is refused, in the order the reader looks: the first that fails
// names it. For the tests and the fuzzing harness; users see only that the
// file cannot be loaded.
enum class BmpRefusal {
    none,             // accepted
    notBmp,           // shorter than a file header, or no "BM"
    headerSize,       // an info header size of none of the headers read
    headerCut,        // the info header runs past the end of the file
    compression,      // unknown, or not one a header of that size may state
    pictureSize,      // zero or negative width, zero height, or outside the readers' limits
    bitCount,         // not one the compression allows (RLE at the wrong bit count, bit fields outside 16 and 32)
    topDownRle,       // RLE with rows stored top row first
    masksCut,         // bit-field masks past the end of the file
    offsetInHeaders,  // the pixel data offset points inside the headers
    offsetPastEnd,    // the pixel data offset points past the end of the file
    noPixelData,      // uncompressed rows with not one byte of them in the file
    // A BMP holding a PNG only (bmp_png.h):
    pngInside,        // the PNG is refused by the PNG reader
    pngSize,          // the PNG's width and height are not the header's
};

// The enumerator's name, for reports.
const char *refusalName(BmpRefusal reason);

// The info-header sizes that Windows writes (40, V4 108, V5 124, and the
// 52 and 56 of the masks inside the header).
inline bool isWindowsBmpHeader(std::uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// What the headers say. readBmpHeader fills the fields as stored, for a BMP
// of pixels as for one holding a PNG; parseBmp the rest, in the units the
// copy needs.
struct BmpHeader {
    // As stored:
    std::uint32_t offBits = 0;            // file offset of the pixel data
    std::uint32_t headerSize = 0;         // bytes of the info header: 12, or 16 to 64, 108 or 124
    std::int64_t storedWidth = 0;         // pixels
    std::int64_t storedHeight = 0;        // pixels; negative for rows stored top row first
    std::uint32_t storedCompression = 0;  // 0 (none) where the header is too short to hold one
    std::uint32_t colorsUsed = 0;         // palette entries; 0 (all) where the header is too short
    unsigned bitCount = 0;
    std::size_t paletteEntrySize = 4;     // 3 in a 12-byte header
    // Described:
    std::uint32_t width = 0, height = 0;  // pixels
    bool topDown = false;                 // rows stored top row first
    std::uint32_t compression = 0;        // OS/2's RLE24 under a tag of its own, alpha bit fields as bit fields
    std::size_t paletteStart = 0;         // file offset of the first palette entry
    std::size_t paletteEntries = 0;
    ChannelMasks masks;                   // bit fields only
    std::uint32_t alphaMask = 0;          // bit fields whose headers give one; 0: no alpha
    std::size_t dataStart = 0;            // file offset of the pixel data
};

// Refuses (notBmp, headerSize, headerCut) unless the file starts with "BM"
// and holds the whole info header, of a size read here; fills the stored
// fields of out.
BmpRefusal readBmpHeader(const std::vector<unsigned char> &file, BmpHeader &out);

// The reader of reader.h: every refusal but none is parseBmp's, as a
// damaged RLE stream or short pixel data is read as far as it goes.
BmpRefusal parseBmp(const std::vector<unsigned char> &file, BmpHeader &header);

struct Transparency;

// The copy (above), and transparent where it is transparent (transparency.h).
BmpRefusal copyBmp(const BmpHeader &header, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy,
                   Transparency &transparent);
