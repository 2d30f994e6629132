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

// The alpha of a 32-bit picture, as a reader notes a file's. Most rows of
// most pictures are opaque in every pixel, which one pass of ANDs over the
// row, free of branches, shows at a fraction of a test a pixel: an alpha
// of 128 or more, the top bit set, is opaque.
void noteDecodedAlpha(BITMAP *picture, Transparency &transparent)
{
    static_assert(leastOpaqueAlpha(255) == 0x80, "an opaque 8-bit alpha is one with its top bit set");
    const std::size_t width = static_cast<std::size_t>(picture->w), height = static_cast<std::size_t>(picture->h);
    const std::uint32_t alphaTopBit = std::uint32_t(0x80) << _rgb_a_shift_32;
    beginAlpha(transparent, width, height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint32_t *row = reinterpret_cast<const std::uint32_t *>(picture->line[y]);
        std::uint32_t common = ~std::uint32_t(0);
        for (std::size_t x = 0; x < width; ++x)
            common &= row[x];
        if (common & alphaTopBit) {
            noteAlpha(transparent, 0, y, 255, 255);  // the row's first pixel stands for all
            continue;
        }
        for (std::size_t x = 0; x < width; ++x)
            noteAlpha(transparent, x, y, static_cast<std::uint32_t>(geta32(static_cast<int>(row[x]))), 255);
    }
    endAlpha(transparent);
}

} // namespace

BITMAP *alphaToMaskColour(BITMAP *picture)
{
    Transparency transparent;
    noteDecodedAlpha(picture, transparent);
    // What the library's loaders do themselves when a picture's depth is
    // not the working one: a blit converts every pixel.
    BITMAP *working = create_bitmap_ex(get_color_depth(), picture->w, picture->h);
    if (working) {
        blit(picture, working, 0, 0, 0, 0, picture->w, picture->h);
        paintMaskColour(working, transparent);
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
