// Reads a PCX held in memory and builds the copy that the library's PCX
// decoder reads safely: the same picture as RLE rows that never cross a
// row's end, in 8 bits and one plane with all 256 palette entries after
// the pixels, or in 8 bits and three planes (pcx_layouts.h). A row of the
// file's own codes that already ends with its row is copied as it is; the
// rest are decoded and encoded again in runs that never cross a plane's end.
//
// Reads uncompressed (encoding 0) and RLE data; RLE runs may cross row ends.
// The palette after 8-bit indices is the one 769 bytes from the end of the
// file, after the byte 12; without one, the header's 16 entries give indices
// 0 to 15 and the rest are black.
//
// Refuses a file for the reasons of PcxRefusal below.
//
// The fourth of four 8-bit planes, alpha, reaches no pixel of the copy: it
// says which pixels are transparent.
#pragma once

#include <vector>

#include "pcx_layouts.h"

// Why a file is refused, in the order the reader looks: the first that fails
// names it. For the tests; users see only that the file cannot be loaded.
enum class PcxRefusal {
    none,          // accepted
    tooShort,      // shorter than the 128-byte header
    noPixelData,   // nothing past the header
    pictureSize,   // a window outside the readers' limits, or wider than the copy's 16-bit lines hold
    layout,        // a pair of bits and planes not read (pcx_layouts.h)
    bytesPerLine,  // too small for the width at those bits, or far larger (minutes of decoding nothing)
    // Found only by decoding the data, before the copy is begun:
    dataCut,       // the data ends before the last row's pixels
};

// The enumerator's name, for reports.
const char *refusalName(PcxRefusal reason);

// What the header states, in the units the copy needs.
struct PcxHeader {
    PcxLayout layout;
    std::size_t height = 0;  // rows
    bool rle = false;        // encoding 1; 0 stores the bytes as they are
};

// The reader of reader.h.
PcxRefusal parsePcx(const std::vector<unsigned char> &file, PcxHeader &header);

struct Transparency;

// The copy (above), and transparent where it is transparent (transparency.h).
PcxRefusal copyPcx(const PcxHeader &header, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy,
                   Transparency &transparent);
