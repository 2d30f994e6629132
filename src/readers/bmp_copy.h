// The BMP that a reader builds for the library's BMP decoder when the
// library cannot be trusted with the source itself: an uncompressed
// bottom-up picture with a 40-byte header, of 8-bit indices with all 256
// palette entries, or of 24-bit colours. Every reader that hands the
// library such a copy writes its headers here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes of one stored row: 4-byte aligned, as the format wants.
inline std::size_t bmpCopyStride(std::uint32_t width, unsigned bitCount)
{
    return (std::size_t(bitCount / 8) * width + 3) / 4 * 4;
}

// Sizes copy to a whole BMP of width x height pixels at bitCount bits (8 or
// 24), every pixel 0; an 8-bit copy gets the 256 colours of palette (red,
// green, blue an entry). Returns where the bottom row starts; the row y from
// the top starts bmpCopyStride() * (height - 1 - y) after it. Within the
// readers' limits every size fits its 32-bit field.
std::size_t startBmpCopy(std::vector<unsigned char> &copy, std::uint32_t width, std::uint32_t height,
                         unsigned bitCount, const unsigned char *palette = nullptr);
