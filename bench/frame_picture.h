// The picture every benchmark frame shows, so that each format's frames and
// the LBM set hold the same indices and palette: sky, ground and wall behind
// a detailed sprite that moves with the frame number n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bmp_fixture.h"

inline std::vector<Rgb> framePalette()
{
    std::vector<Rgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91), static_cast<std::uint8_t>(i * 13)});
    return palette;
}

inline std::vector<std::uint8_t> frameIndices(int w, int h, int n)
{
    std::vector<std::uint8_t> idx(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2 - n % 16, dy = y - h / 2;
            std::uint8_t c = static_cast<std::uint8_t>(y < h / 5 ? 1 : y > h * 4 / 5 ? 2 : 3);  // sky, ground, wall
            if (dx * dx + dy * dy < (w * h) / 16)
                c = static_cast<std::uint8_t>(16 + ((x / 3 + y / 2 + n) % 48));  // the sprite, detailed
            idx[static_cast<std::size_t>(y * w + x)] = c;
        }
    return idx;
}
