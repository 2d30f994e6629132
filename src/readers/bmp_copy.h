// The BMP that a reader builds for the library's BMP decoder when the
// library cannot be trusted with the source itself: a bottom-up picture
// with a 40-byte header, of indices with all 256 palette entries (black
// past the file's own, so that no colour comes from whatever the caller's
// palette held before), of colours, or of bit fields with their three
// masks; rows, or an RLE stream that the decoder cannot misread. Every
// reader that hands the library such a copy writes its headers here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How the copy's pixels are stored.
struct BmpCopyPixels {
    std::uint32_t width = 0, height = 0;  // pixels
    unsigned bitCount = 24;               // up to 8: indices into the palette
    std::uint32_t compression = 0;        // 0 rows, 1 RLE8, 2 RLE4, 3 bit fields
    std::uint32_t masks[3] = {};          // red, green, blue: bit fields only
};

// Bytes of one stored row: 4-byte aligned, as the format wants.
inline std::size_t bmpCopyStride(std::uint32_t width, unsigned bitCount)
{
    return static_cast<std::size_t>((std::uint64_t(width) * bitCount + 31) / 32 * 4);
}

// Clears copy and puts the headers of a BMP of these pixels, which take
// pixelBytes bytes after them, with room reserved for those: the file
// header, the info header, then the masks of bit fields or, for indices,
// the 256 colours of palette (red, green, blue an entry; all black when
// null). Within the readers' limits every size fits its 32-bit field.
void putBmpCopyHeaders(std::vector<unsigned char> &copy, const BmpCopyPixels &pixels, std::size_t pixelBytes,
                       const unsigned char *palette);

// Sizes copy to a whole uncompressed BMP of width x height pixels at
// bitCount bits (8 or 24), every pixel 0; an 8-bit copy gets the 256
// colours of palette. Returns where the bottom row starts; the row y from
// the top starts bmpCopyStride() * (height - 1 - y) after it.
std::size_t startBmpCopy(std::vector<unsigned char> &copy, std::uint32_t width, std::uint32_t height,
                         unsigned bitCount, const unsigned char *palette = nullptr);
