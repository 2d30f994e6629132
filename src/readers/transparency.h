// Where a picture is transparent, as a reader finds it in the file's alpha,
// for the library's mask colour to go there once the library has decoded
// the picture: the library's decoders drop alpha (or keep it only at 32
// bits), and its sprite routines skip that one colour instead.
//
// A pixel is transparent when its alpha is below half its full value. A
// picture whose alpha is 0 at every pixel is opaque: many writers declare
// alpha and never fill it. A picture that declares no alpha is never begun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Transparency {
    std::size_t width = 0, height = 0;  // pixels
    std::vector<bool> clear;  // a flag a pixel, rows from the top, true where transparent; empty: opaque
    bool alphaSeen = false;   // some pixel's alpha is not 0
};

// Starts a picture of width x height pixels, every one opaque.
inline void beginAlpha(Transparency &t, std::size_t width, std::size_t height)
{
    t.width = width;
    t.height = height;
    t.clear.clear();
    t.alphaSeen = false;
}

// The alpha of the pixel at column x of row y from the top, out of full.
// The flags are made at the first transparent pixel: an opaque picture,
// the common case, costs none.
inline void noteAlpha(Transparency &t, std::size_t x, std::size_t y, std::uint32_t alpha, std::uint32_t full)
{
    if (alpha != 0)
        t.alphaSeen = true;
    if (2 * std::uint64_t(alpha) <= full) {
        if (t.clear.empty())
            t.clear.assign(t.width * t.height, false);
        t.clear[y * t.width + x] = true;
    }
}

// Ends the picture: alpha of 0 everywhere is no alpha.
inline void endAlpha(Transparency &t)
{
    if (!t.alphaSeen) {
        t.clear.clear();
        t.clear.shrink_to_fit();
    }
}
