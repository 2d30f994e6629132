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

} // namespace

BITMAP *alphaToMaskColour(BITMAP *picture)
{
    const std::size_t width = static_cast<std::size_t>(picture->w), height = static_cast<std::size_t>(picture->h);
    bool alphaSeen = false;
    for (std::size_t y = 0; y < height && !alphaSeen; ++y) {
        const std::uint32_t *row = reinterpret_cast<const std::uint32_t *>(picture->line[y]);
        for (std::size_t x = 0; x < width && !alphaSeen; ++x)
            alphaSeen = geta32(row[x]) != 0;
    }
    // What the library's loaders do themselves when a picture's depth is
    // not the working one: a blit converts every pixel.
    BITMAP *working = create_bitmap_ex(get_color_depth(), picture->w, picture->h);
    if (working) {
        blit(picture, working, 0, 0, 0, 0, picture->w, picture->h);
        const int mask = bitmap_mask_color(working);
        // Alpha is below 128 where its top bit is clear: most rows of most
        // pictures have it set in every pixel, which one pass of ANDs over
        // the row, free of branches, shows at a fraction of a test a pixel.
        const std::uint32_t alphaTopBit = std::uint32_t(0x80) << _rgb_a_shift_32;
        for (std::size_t y = 0; y < height && alphaSeen; ++y) {
            const std::uint32_t *row = reinterpret_cast<const std::uint32_t *>(picture->line[y]);
            std::uint32_t common = ~std::uint32_t(0);
            for (std::size_t x = 0; x < width; ++x)
                common &= row[x];
            if (common & alphaTopBit)
                continue;
            for (std::size_t x = 0; x < width; ++x)
                if (geta32(row[x]) < 128)
                    putMask(working, mask, x, y);
        }
    }
    destroy_bitmap(picture);
    return working;
}

void paintMaskColour(BITMAP *picture, const Transparency &transparent)
{
    const std::size_t width = static_cast<std::size_t>(picture->w), height = static_cast<std::size_t>(picture->h);
    if (transparent.clear.size() != width * height)
        return;  // opaque (or not this picture's)
    const int mask = bitmap_mask_color(picture);
    auto clear = transparent.clear.begin();
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x, ++clear)
            if (*clear)
                putMask(picture, mask, x, y);
}
