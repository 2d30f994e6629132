#include "mask_colour.h"

#include <cstdint>
#include <cstring>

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

// The places of the channels in a pixel, as the library's colour functions
// (getr32, makecol16...) read them.
struct Places {
    unsigned r32, g32, b32, a32, r16, g16, b16;
};

Places currentPlaces()
{
    auto u = [](int shift) { return static_cast<unsigned>(shift); };
    return {u(_rgb_r_shift_32), u(_rgb_g_shift_32), u(_rgb_b_shift_32), u(_rgb_a_shift_32),
            u(_rgb_r_shift_16), u(_rgb_g_shift_16), u(_rgb_b_shift_16)};
}

// What the library's blit does from 32 bits to 16, each channel through
// getr32 and makecol16 (no dithering), with the mask colour where alpha is
// clear, in the one walk over the picture. The places are read once, not
// at every pixel as the library's inline functions would read them, and
// known at compile time for the library's two usual layouts, where the
// walk costs about what the blit alone does.
template <typename At>
void convertRows(BITMAP *from, BITMAP *to, At at)
{
    const std::uint32_t mask = static_cast<std::uint32_t>(bitmap_mask_color(to));
    const Places p = at();
    auto convert = [&p, mask](std::uint32_t c) {
        const std::uint32_t shown = ((c >> p.r32 & 0xFF) >> 3) << p.r16 | ((c >> p.g32 & 0xFF) >> 2) << p.g16 |
                                    ((c >> p.b32 & 0xFF) >> 3) << p.b16;
        return static_cast<std::uint16_t>(c >> p.a32 & 0x80 ? shown : mask);
    };
    // Eight pixels at a time, free of branches: a loop of a count known
    // when compiled, which the compiler turns into vector instructions.
    constexpr std::size_t step = 8;
    const std::size_t width = static_cast<std::size_t>(from->w);
    for (int y = 0; y < from->h; ++y) {
        const std::uint32_t *in = reinterpret_cast<const std::uint32_t *>(from->line[y]);
        std::uint16_t *out = reinterpret_cast<std::uint16_t *>(to->line[y]);
        std::size_t x = 0;
        for (; x + step <= width; x += step)
            for (std::size_t k = 0; k < step; ++k)
                out[x + k] = convert(in[x + k]);
        for (; x < width; ++x)
            out[x] = convert(in[x]);
    }
}

bool samePlaces(const Places &a, const Places &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Red lowest, as the library lays pixels out without a display; red
// highest, as a display may want them.
constexpr Places redLow = {0, 8, 16, 24, 0, 5, 11}, redHigh = {16, 8, 0, 24, 11, 5, 0};

void convertTo16(BITMAP *from, BITMAP *to)
{
    const Places now = currentPlaces();
    if (samePlaces(now, redLow))
        convertRows(from, to, [] { return redLow; });
    else if (samePlaces(now, redHigh))
        convertRows(from, to, [] { return redHigh; });
    else
        convertRows(from, to, [now] { return now; });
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
