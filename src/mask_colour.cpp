#include "mask_colour.h"

#include <cstdint>

namespace {

void putMask(BITMAP *picture, int mask, std::size_t x, std::size_t y)
{
    if (bitmap_color_depth(picture) == 16)
        reinterpret_cast<std::uint16_t *>(picture->line[y])[x] = static_cast<std::uint16_t>(mask);
    else
        putpixel(picture, static_cast<int>(x), static_cast<int>(y), mask);
}

// A picture's alpha, as a reader notes a file's, is clear below 128: its
// top bit unset. A PNG's transparency is always meant, so a picture clear
// everywhere is the mask colour everywhere.
static_assert(leastOpaqueAlpha(255) == 0x80, "an opaque 8-bit alpha is one with its top bit set");

// What the library's blit does from 32 bits to 16 (each channel through
// makecol16, no dithering), with the mask colour where alpha is clear, in
// the one walk over the picture.
void convertTo16(BITMAP *from, BITMAP *to)
{
    const int mask = bitmap_mask_color(to);
    const std::uint32_t alphaTopBit = std::uint32_t(0x80) << _rgb_a_shift_32;
    for (int y = 0; y < from->h; ++y) {
        const std::uint32_t *in = reinterpret_cast<const std::uint32_t *>(from->line[y]);
        std::uint16_t *out = reinterpret_cast<std::uint16_t *>(to->line[y]);
        for (int x = 0; x < from->w; ++x) {
            const int c = static_cast<int>(in[x]);
            const int shown = makecol16(getr32(c), getg32(c), getb32(c));
            out[x] = static_cast<std::uint16_t>(in[x] & alphaTopBit ? shown : mask);
        }
    }
}

// Any other conversion: the library's blit, then the mask colour where
// alpha is clear.
void convertByBlit(BITMAP *from, BITMAP *to)
{
    blit(from, to, 0, 0, 0, 0, from->w, from->h);
    const int mask = bitmap_mask_color(to);
    for (int y = 0; y < from->h; ++y) {
        const std::uint32_t *in = reinterpret_cast<const std::uint32_t *>(from->line[y]);
        for (int x = 0; x < from->w; ++x)
            if (alphaIsClear(static_cast<std::uint32_t>(geta32(static_cast<int>(in[x]))), 255))
                putpixel(to, x, y, mask);
    }
}

} // namespace

BITMAP *alphaToMaskColour(BITMAP *picture)
{
    // What the library's loaders do themselves when a picture's depth is
    // not the working one: a blit converts every pixel.
    BITMAP *working = create_bitmap_ex(get_color_depth(), picture->w, picture->h);
    if (working) {
        const bool plain = !(get_color_conversion() & (COLORCONV_DITHER_HI | COLORCONV_KEEP_TRANS));
        if (plain && bitmap_color_depth(working) == 16 && is_memory_bitmap(picture) && is_memory_bitmap(working))
            convertTo16(picture, working);
        else
            convertByBlit(picture, working);
    }
    destroy_bitmap(picture);
    return working;
}

void paintMaskColour(BITMAP *picture, const Transparency &transparent)
{
    const std::size_t width = static_cast<std::size_t>(picture->w), height = static_cast<std::size_t>(picture->h);
    if (transparent.pixels.size() != width * height)
        return;  // opaque (or not this picture's)
    const int mask = bitmap_mask_color(picture);
    auto pixel = transparent.pixels.begin();
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x, ++pixel)
            if (*pixel)
                putMask(picture, mask, x, y);
}
