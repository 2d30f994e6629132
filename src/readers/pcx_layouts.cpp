/*
 * Turns each stored row into one byte per pixel or three colour planes, and builds the palette for
 * the indexed case; the other functions rely on pcxLayoutRead having accepted the pair of bits and
 * planes first.
 */
#include "pcx_layouts.h"

#include <cstring>

namespace {

const std::size_t headerPaletteStart = 16;  // 16 entries of red, green, blue in the header

} // namespace

bool pcxLayoutRead(unsigned bits, unsigned planes)
{
    switch (bits) {
    case 8:
        return planes == 1 || planes == 3 || planes == 4;
    case 1:
        return planes >= 1 && planes <= 4;
    case 2:
    case 4:
        return planes == 1;
    default:
        return false;
    }
}

// Rounds up to a whole byte: 13 pixels of 1 bit take (13 + 7) / 8 = 2 bytes.
std::size_t pcxPixelBytes(const PcxLayout &l) { return (l.width * l.bits + 7) / 8; }

unsigned pcxCopyPlanes(const PcxLayout &l) { return l.bits == 8 && l.planes >= 3 ? 3 : 1; }

void pcxCopyRow(const PcxLayout &l, const unsigned char *stored, unsigned char *out)
{
    if (l.bits == 8) {
        // A fourth plane is alpha, which the copy does not carry.
        for (unsigned p = 0; p < pcxCopyPlanes(l); ++p)
            std::memcpy(out + p * l.width, stored + p * l.bytesPerLine, l.width);
        return;
    }
    const unsigned mask = (1u << l.bits) - 1;
    for (std::size_t x = 0; x < l.width; ++x) {
        const std::size_t bit = x * l.bits;
        // The accepted depths divide 8, so no pixel straddles two bytes and the shift cannot go
        // below 0. At 2 bits, pixel 5 starts at bit 10: byte 1, shift 8 - 2 - 2 = 4.
        const unsigned shift = 8 - l.bits - static_cast<unsigned>(bit % 8);
        unsigned index = 0;
        for (unsigned p = 0; p < l.planes; ++p)
            index |= ((stored[p * l.bytesPerLine + bit / 8] >> shift) & mask) << (p * l.bits);
        out[x] = static_cast<unsigned char>(index);
    }
}

void pcxCopyPalette(const PcxLayout &l, const unsigned char *header, const unsigned char *trailer,
                    unsigned char out[768])
{
    // Must come first: the branches below may write only 3 or 48 bytes.
    std::memset(out, 0, 768);
    const unsigned char *given = header + headerPaletteStart;
    if (l.bits == 8 && trailer) {
        std::memcpy(out, trailer, 768);
    } else if (l.bits == 1 && l.planes == 1 && std::memcmp(given, given + 3, 3) == 0) {
        // Many writers leave the header's entries blank for black and white.
        std::memset(out + 3, 255, 3);
    } else {
        std::memcpy(out, given, 48);
    }
}
