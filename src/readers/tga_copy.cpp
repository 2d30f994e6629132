/*
 * Lays out a zeroed TGA in one block, header, optional map, then pixels, leaving the caller to
 * fill in pixels from the returned offset.
 */
#include "tga_copy.h"

#include "bytes.h"

std::size_t startTgaCopy(std::vector<unsigned char> &copy, std::uint32_t width, std::uint32_t height,
                         const unsigned char *palette)
{
    const std::size_t header = 18, map = palette ? 256 * 3 : 0, pixelBytes = palette ? 1 : 3;
    // Header fields not set below rely on this zeroing; a 2 x 2 indexed picture takes 18 + 768 + 4
    // = 790 bytes.
    copy.assign(header + map + pixelBytes * width * height, 0);
    unsigned char *t = copy.data();
    if (palette) {
        t[1] = 1;  // a colour map
        t[2] = 1;  // colour-mapped, uncompressed
        setLe16(t + 5, 256);
        t[7] = 24;  // bits a map entry
        t[16] = 8;
    } else {
        t[2] = 2;  // true colour, uncompressed
        t[16] = 24;
    }
    setLe16(t + 12, width);
    setLe16(t + 14, height);
    t[17] = 0x20;  // top row first
    // Swaps red and blue, as TGA stores blue first; without a palette the loop never runs.
    for (std::size_t i = 0; palette && i < 256; ++i) {
        t[header + 3 * i] = palette[3 * i + 2];
        t[header + 3 * i + 1] = palette[3 * i + 1];
        t[header + 3 * i + 2] = palette[3 * i];
    }
    return header + map;
}
