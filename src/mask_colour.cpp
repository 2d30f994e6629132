#include "mask_colour.h"

BITMAP *alphaToWorkingDepth(BITMAP *picture, Transparency &transparent)
{
    const std::size_t width = static_cast<std::size_t>(picture->w), height = static_cast<std::size_t>(picture->h);
    beginAlpha(transparent, width, height);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            noteAlpha(transparent, x, y, geta32(_getpixel32(picture, static_cast<int>(x), static_cast<int>(y))), 255);
    endAlpha(transparent);
    // What the library's loaders do themselves when a picture's depth is
    // not the working one: a blit converts every pixel.
    BITMAP *working = create_bitmap_ex(get_color_depth(), picture->w, picture->h);
    if (working)
        blit(picture, working, 0, 0, 0, 0, picture->w, picture->h);
    destroy_bitmap(picture);
    return working;
}

void paintMaskColour(BITMAP *picture, const Transparency &transparent)
{
    if (transparent.clear.size() != static_cast<std::size_t>(picture->w) * static_cast<std::size_t>(picture->h))
        return;  // opaque (or not this picture's)
    const int mask = bitmap_mask_color(picture);
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x)
            if (transparent.clear[static_cast<std::size_t>(y) * transparent.width + static_cast<std::size_t>(x)])
                putpixel(picture, x, y, mask);
}
