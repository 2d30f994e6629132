// The fixed-size integers of file formats, read and written a byte at a
// time in the order the format states (BMP, TGA and PCX little-endian, PNG
// and LBM big-endian), so that neither the machine's own order nor alignment
// matters. Header-only, with no other dependency, so that the readers, the
// fuzzing harness and the benchmark's file writers share the one copy.
//
// A read or set takes a pointer to at least as many bytes as it touches: the
// caller checks the room first. A put appends to the end of a vector.
#pragma once

#include <cstdint>
#include <vector>

inline unsigned readLe16(const unsigned char *p) { return p[0] | (p[1] << 8); }

inline std::uint32_t readLe32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

inline unsigned readBe16(const unsigned char *p) { return (p[0] << 8) | p[1]; }

inline std::uint32_t readBe32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Only the low 16 bits of x are written.
inline void setLe16(unsigned char *p, unsigned x)
{
    p[0] = static_cast<unsigned char>(x);
    p[1] = static_cast<unsigned char>(x >> 8);
}

inline void setLe32(unsigned char *p, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(x >> (8 * i));
}

inline void setBe32(unsigned char *p, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(x >> (24 - 8 * i));
}

// Only the low 16 bits of x are written.
inline void putLe16(std::vector<unsigned char> &v, unsigned x)
{
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}

inline void putLe32(std::vector<unsigned char> &v, std::uint32_t x)
{
    putLe16(v, x & 0xFFFF);
    putLe16(v, x >> 16);
}

inline void putBe32(std::vector<unsigned char> &v, std::uint32_t x)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        v.push_back(static_cast<unsigned char>(x >> shift));
}
