// Checks a TGA held in memory and builds the copy that the library's TGA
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
// Refuses an unknown image or colour-map type, a colour map of another
// entry size (or over 256 entries in a colour-mapped picture), a map that
// the file ends inside, a pixel size that does not fit the image type
// (1-bit RLE among them), a picture size outside the readers' limits, and
// an uncompressed picture with no byte of pixel data. Pixels
// missing from a short file are zero; map indices the file gives no entry
// are black.
//
// Alpha reaches no pixel of the copy. Where the descriptor declares it for
// true-colour pixels (8 bits of 32, 1 bit of 16), it says which are
// transparent; grey and alpha pairs and colour maps lose theirs.
#pragma once

#include <vector>

struct Transparency;

// False when the file is refused; otherwise copy holds the mended file, and
// transparent where it is transparent (transparency.h).
bool mendTga(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy, Transparency &transparent);
