// The uncompressed TGA that a reader builds for the library's TGA decoder,
// top row first: 8-bit indices over a map of 256 colours, or 24-bit
// colours. That decoder reads a row of indices in one call (its BMP
// decoder takes four calls a pixel), so the readers whose copies are
// indices hand it these instead of a BMP; both give the same picture for
// the same colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sizes copy to a whole TGA of width x height pixels, every pixel 0: of
// 8-bit indices whose map is the 256 colours of palette (red, green, blue an
// entry), or of colours (blue, green, red a pixel) when palette is null.
// Returns where the top row starts; each row follows the one above it with
// no padding. Width and height are at most 65535.
std::size_t startTgaCopy(std::vector<unsigned char> &copy, std::uint32_t width, std::uint32_t height,
                         const unsigned char *palette);
