// Limits shared by the readers that check files before the library decodes
// them. A picture outside them is refused as one that cannot be loaded.
#pragma once

#include <cstdint>

// The pixel limit of common image tools' default policy; far above any sprite.
constexpr std::uint64_t maxPixels = 128ull * 1024 * 1024;

// True when width x height is a picture the library can hold: both at least
// 1, and the 32-bit-per-pixel size fits the library's int arithmetic.
inline bool pictureFits(std::int64_t width, std::int64_t height)
{
    if (width < 1 || height < 1)
        return false;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return pixels <= maxPixels && pixels * 4 < (std::uint64_t(1) << 31);
}

inline unsigned readLe16(const unsigned char *p) { return p[0] | (p[1] << 8); }

inline std::uint32_t readLe32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
