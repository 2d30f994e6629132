// Limits shared by the readers that parse files before the library decodes
// them. A picture outside them is refused as one that cannot be loaded.
// Together they keep any one load under 1 GiB of memory: the library holds a
// picture at its own depth and again at the working depth, beside our copy.
#pragma once

#include <cstddef>
#include <cstdint>

// 64 M pixels: still an 8192 x 8192 picture or a 32768 x 2048 sprite strip.
constexpr std::uint64_t maxPixels = 64ull * 1024 * 1024;
static_assert(maxPixels * 4 < (std::uint64_t(1) << 31), "the library computes picture sizes in int");

// The library keeps a pointer per row in every copy of a picture, which for
// a thin tall one costs more than its pixels.
constexpr std::uint64_t maxRows = 65536;

// Larger files are refused before they are read. Five bytes per pixel of the
// largest picture is more than any of its encodings needs (the costliest,
// 32-bit TGA in one-pixel RLE packets, takes five), and 1 MiB covers headers.
constexpr std::size_t maxFileBytes = 5 * maxPixels + (std::size_t(1) << 20);

// True when width x height is a picture within the limits: both at least 1,
// at most maxRows rows and maxPixels pixels.
inline bool pictureFits(std::int64_t width, std::int64_t height)
{
    if (width < 1 || height < 1 || static_cast<std::uint64_t>(height) > maxRows)
        return false;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return pixels <= maxPixels;
}
