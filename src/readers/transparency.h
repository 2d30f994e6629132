// Where a picture is transparent, as a reader finds it in the file's alpha,
// for the library's mask colour to go there once the library has decoded
// the picture: the library's decoders drop alpha (or keep it only at 32
// bits), and its sprite routines skip that one colour instead. Two readers
// apply the rule below without these flags: the TGA reader puts the mask
// colour into its copy itself, and images.cpp brings the alpha the PNG
// add-on decodes to the mask colour as it converts the picture.
//
// The one rule, for every format: a pixel is transparent when its alpha is
// below half its full value (alphaIsClear). Where a format's alpha may be a
// channel its writer declared and never filled (BMP, TGA, PCX's fourth
// plane), a picture whose alpha is 0 at every pixel is opaque: alpha is
// seen (alphaIsSeen) at any value above 0, so a soft shadow whose every
// alpha is 1 to 127 is clear everywhere. Where transparency is always meant
// (a PNG's alpha or tRNS, an LBM's mask or transparent colour, a GIF's
// transparent index, a TGA whose extension area says its alpha is alpha),
// a picture clear everywhere is clear everywhere (AlphaUse::meant). A
// picture that declares no alpha is never begun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Transparency {
    std::size_t width = 0, height = 0;  // pixels
    std::vector<bool> pixels;  // a flag a pixel, rows from the top, true where transparent; empty: opaque
    bool alphaSeen = false;    // some pixel's alpha is not 0
};

// True when a pixel of this alpha, out of full, is transparent.
constexpr bool alphaIsClear(std::uint32_t alpha, std::uint32_t full) { return 2 * std::uint64_t(alpha) <= full; }

// True when a pixel of this alpha shows that the picture's alpha is filled in.
constexpr bool alphaIsSeen(std::uint32_t alpha) { return alpha != 0; }

// The least alpha out of full that is neither transparent nor unseen.
constexpr std::uint32_t leastOpaqueAlpha(std::uint32_t full) { return full / 2 + 1; }

// Starts a picture of width x height pixels, every one opaque.
inline void beginAlpha(Transparency &t, std::size_t width, std::size_t height)
{
    t.width = width;
    t.height = height;
    t.pixels.clear();
    t.alphaSeen = false;
}

// The alpha of the pixel at column x of row y from the top, out of full.
// The flags are made at the first transparent pixel: an opaque picture,
// the common case, costs none.
inline void noteAlpha(Transparency &t, std::size_t x, std::size_t y, std::uint32_t alpha, std::uint32_t full)
{
    if (alphaIsSeen(alpha))
        t.alphaSeen = true;
    if (alphaIsClear(alpha, full)) {
        if (t.pixels.empty())
            t.pixels.assign(t.width * t.height, false);
        t.pixels[y * t.width + x] = true;
    }
}

// Whether a picture's alpha could be a channel nobody filled in.
enum class AlphaUse { maybeUnfilled, meant };

// Ends the picture: alpha of 0 everywhere is no alpha, unless it is meant.
inline void endAlpha(Transparency &t, AlphaUse use = AlphaUse::maybeUnfilled)
{
    if (!t.alphaSeen && use == AlphaUse::maybeUnfilled) {
        t.pixels.clear();
        t.pixels.shrink_to_fit();
    }
}
