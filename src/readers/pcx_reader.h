// Checks a PCX held in memory and builds the copy that the library's PCX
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
// Refuses a file with nothing past its 128-byte header, a picture size
// outside the readers' limits, a layout of bits and planes not read, a
// bytes-per-line too small for the width at those bits or far larger (the
// picture would cost minutes of decoding nothing), and data that ends
// before the last row's pixels.
//
// The fourth of four 8-bit planes, alpha, reaches no pixel of the copy: it
// says which pixels are transparent.
#pragma once

#include <vector>

struct Transparency;

// False when the file is refused; otherwise copy holds the mended file, and
// transparent where it is transparent (transparency.h).
bool mendPcx(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy, Transparency &transparent);
