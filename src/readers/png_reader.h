// Checks a PNG held in memory and builds the copy that the library's PNG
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
// Refuses: no PNG signature; a first chunk other than a 13-byte IHDR; a
// width, height, bit depth, colour type, compression, filter or interlace
// method the rules do not allow; a picture outside the readers' limits, or
// wider than libpng's own limit of 1,000,000 pixels; a chunk that is not
// well-formed (a length over 2^31 - 1, a type that is not four letters);
// an unknown critical chunk; a bad CRC on IHDR, PLTE or IDAT; a palette
// picture without one PLTE of 1 to 256 entries before its image data; a
// second PLTE; no image data. The image data is inflated here once, into a
// small buffer that is thrown away, and refused unless it is one zlib stream
// that ends, with a good check value, after exactly the bytes the header
// implies, every row starting with a known filter type: libpng would fail on
// anything else only after the add-on has allocated the picture, which it
// then never frees, or would warn on standard error and load. Compressed bytes
// after the end of the stream, and IDAT chunks after other chunks that follow
// the image data, are left out of the copy, as libpng reads none of them. A
// file cut short after whole image data, or with no IEND, loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// False when the file is refused; otherwise copy holds the checked copy.
bool mendPng(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy);

// The same for a PNG held inside another file; width and height get IHDR's.
bool mendPngBytes(const unsigned char *data, std::size_t size, std::vector<unsigned char> &copy, std::uint32_t &width,
                  std::uint32_t &height);
