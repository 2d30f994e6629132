// Checks a TGA held in memory and builds the copy that the library's TGA
// decoder reads safely: the same picture, uncompressed, with every pixel
// present and no image ID.
//
// Reads colour-mapped (8-bit, up to 256 entries of 15, 16, 24 or 32 bits),
// true-colour (15, 16, 24, 32 bits) and grey (8-bit) pictures, plain or RLE.
// RLE packets may cross row ends, as TGA 1.0 writers let them; the stream is
// decoded as one run of pixels over the whole picture.
//
// Refuses an unknown image or colour-map type, a colour map over 256
// entries, a pixel size that does not fit the image type, and a picture size
// outside the readers' limits, and an uncompressed picture with no byte of
// pixel data. Pixels missing from a short file are zero.
#pragma once

#include <vector>

// False when the file is refused; otherwise copy holds the mended file.
bool mendTga(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy);
