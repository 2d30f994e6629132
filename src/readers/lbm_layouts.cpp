#include "lbm_layouts.h"

#include <cstring>

namespace {

const std::uint32_t extraHalfBriteMode = 0x80;  // CAMG bits
const std::uint32_t holdAndModifyMode = 0x800;
const unsigned maskPlane = 1;                   // masking: the one value that stores a plane
const unsigned halfBriteBase = 32;              // the colours that the upper half repeats at half brightness
const unsigned mostDirectBits = 16;             // a channel's, as netpbm writes them
const unsigned mostDirectPlanes = 24;

// Eight pixels' bits of one plane spread to the low bit of eight bytes, the
// leftmost pixel (the byte's high bit) in the lowest byte, so that a plane's
// byte and shift give eight pixels at once.
struct Spread {
    std::uint64_t lanes[256];
    Spread()
    {
        for (unsigned b = 0; b < 256; ++b) {
            lanes[b] = 0;
            for (unsigned i = 0; i < 8; ++i)
                if (b & (0x80u >> i))
                    lanes[b] |= std::uint64_t(1) << (8 * i);
        }
    }
};

const Spread spread;

// Eight pixels' values gathered from count planes (the first giving bit 0)
// at byte column c, one byte a pixel.
std::uint64_t gather(const unsigned char *planes, std::size_t planeBytes, unsigned count, std::size_t c)
{
    std::uint64_t lanes = 0;
    for (unsigned p = 0; p < count; ++p)
        lanes |= spread.lanes[planes[p * planeBytes + c]] << p;
    return lanes;
}

// Stores the first n of eight gathered pixels at out, step bytes apart.
void scatter(std::uint64_t lanes, unsigned char *out, std::size_t n, std::size_t step)
{
    if (n == 8 && step == 1) {
        // Spelled out, so that compilers merge them into one store.
        out[0] = static_cast<unsigned char>(lanes);
        out[1] = static_cast<unsigned char>(lanes >> 8);
        out[2] = static_cast<unsigned char>(lanes >> 16);
        out[3] = static_cast<unsigned char>(lanes >> 24);
        out[4] = static_cast<unsigned char>(lanes >> 32);
        out[5] = static_cast<unsigned char>(lanes >> 40);
        out[6] = static_cast<unsigned char>(lanes >> 48);
        out[7] = static_cast<unsigned char>(lanes >> 56);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i * step] = static_cast<unsigned char>(lanes >> (8 * i));
}

unsigned holdAndModifyBits(const LbmHeader &p) { return p.planes - 2; }

// Bits of the indices the palette holds colours for.
unsigned indexBits(const LbmHeader &p)
{
    return lbmColours(p) == LbmColours::holdAndModify ? holdAndModifyBits(p) : p.planes;
}

} // namespace

bool lbmLayoutRead(const LbmHeader &p)
{
    if (p.chunky)
        return p.planes == 8;
    if (p.direct)
        return p.planes >= 1 && p.planes <= mostDirectPlanes;
    return (p.planes >= 1 && p.planes <= 8) || p.planes == 24 || p.planes == 32;
}

bool lbmDirectBitsRead(const LbmHeader &p)
{
    unsigned sum = 0;
    for (unsigned bits : p.directBits) {
        if (bits < 1 || bits > mostDirectBits)
            return false;
        sum += bits;
    }
    return sum == p.planes;
}

LbmColours lbmColours(const LbmHeader &p)
{
    if (p.chunky)
        return LbmColours::indexed;
    // Colours stored whole: no map, no display mode.
    if (p.direct)
        return LbmColours::direct;
    if (p.planes > 8)
        return LbmColours::deep;
    // Two bits pick what a pixel does, so it takes at least one more to say it.
    if ((p.viewModes & holdAndModifyMode) && p.planes >= 3)
        return LbmColours::holdAndModify;
    // A picture with no map is grey, whatever the mode: there are no colours to halve.
    if ((p.viewModes & extraHalfBriteMode) && p.planes == 6 && p.cmap)
        return LbmColours::extraHalfBrite;
    return LbmColours::indexed;
}

bool lbmCopyIsTrueColour(const LbmHeader &p)
{
    const LbmColours c = lbmColours(p);
    return c == LbmColours::holdAndModify || c == LbmColours::deep || c == LbmColours::direct;
}

std::size_t lbmPlaneBytes(const LbmHeader &p) { return (std::size_t(p.width) + 15) / 16 * 2; }

unsigned lbmStoredPlanes(const LbmHeader &p) { return p.planes + (p.masking == maskPlane ? 1 : 0); }

void lbmCopyPalette(const LbmHeader &p, unsigned char out[768])
{
    std::memset(out, 0, 768);
    if (lbmColours(p) == LbmColours::deep || lbmColours(p) == LbmColours::direct)
        return;
    const unsigned bits = indexBits(p);
    const std::size_t entries = std::size_t(1) << bits;
    if (!p.cmap) {
        const unsigned top = static_cast<unsigned>(entries - 1);
        for (unsigned i = 0; i < entries; ++i)
            std::memset(out + 3 * i, static_cast<int>(top == 0 ? 0 : (i * 255 + top / 2) / top), 3);
        return;
    }
    // A map longer than the indices reach is cut.
    const std::size_t given = p.cmapEntries < entries ? p.cmapEntries : entries;
    std::memcpy(out, p.cmap, 3 * given);
    if (lbmColours(p) == LbmColours::extraHalfBrite) {
        // The display shows halves there whatever the map holds, so the
        // file's own entries 32 to 63 are not what its author saw.
        for (unsigned i = 0; i < 3 * halfBriteBase; ++i)
            out[3 * halfBriteBase + i] = static_cast<unsigned char>(out[i] >> 1);
    }
}

void lbmRowIndices(const LbmHeader &p, const unsigned char *stored, unsigned char *out)
{
    const std::size_t planeBytes = lbmPlaneBytes(p), width = p.width;
    for (std::size_t c = 0; c * 8 < width; ++c) {
        const std::size_t n = width - c * 8 < 8 ? width - c * 8 : 8;
        scatter(gather(stored, planeBytes, p.planes, c), out + c * 8, n, 1);
    }
}

void lbmHoldAndModify(const LbmHeader &p, const unsigned char *indices, const unsigned char palette[768],
                      unsigned char *out)
{
    const unsigned bits = holdAndModifyBits(p);
    const unsigned valueMask = (1u << bits) - 1;
    // A change replaces a channel's high bits and keeps the low bits of the
    // pixel to its left, as the display does with 8-bit colour registers.
    const unsigned keptMask = (1u << (8 - bits)) - 1;
    unsigned char red = 0, green = 0, blue = 0;
    for (std::size_t x = 0; x < p.width; ++x) {
        const unsigned value = indices[x] & valueMask;
        const unsigned high = value << (8 - bits);
        switch (indices[x] >> bits) {
        case 0:
            red = palette[3 * value];
            green = palette[3 * value + 1];
            blue = palette[3 * value + 2];
            break;
        case 1:
            blue = static_cast<unsigned char>(high | (blue & keptMask));
            break;
        case 2:
            red = static_cast<unsigned char>(high | (red & keptMask));
            break;
        default:
            green = static_cast<unsigned char>(high | (green & keptMask));
            break;
        }
        out[3 * x] = blue;
        out[3 * x + 1] = green;
        out[3 * x + 2] = red;
    }
}

void lbmDeepRow(const LbmHeader &p, const unsigned char *stored, unsigned char *out)
{
    const std::size_t planeBytes = lbmPlaneBytes(p), width = p.width;
    for (std::size_t c = 0; c * 8 < width; ++c) {
        const std::size_t n = width - c * 8 < 8 ? width - c * 8 : 8;
        // Red, green, blue planes in that order; the copy's bytes are blue, green, red.
        for (unsigned channel = 0; channel < 3; ++channel)
            scatter(gather(stored + channel * 8 * planeBytes, planeBytes, 8, c), out + c * 24 + (2 - channel), n, 3);
    }
}

void lbmDirectLevels(const LbmHeader &p, LbmDirectLevels &levels)
{
    // netpbm brings every channel to the range of the widest, rounding,
    // and a reader of its pixels to 0..255, rounding again; a channel of 5
    // bits beside one of 6 gives 134 for 16 where it alone would give 132.
    unsigned widest = 0;
    for (unsigned bits : p.directBits)
        widest = bits > widest ? bits : widest;
    const std::uint64_t range = (std::uint64_t(1) << widest) - 1;
    for (unsigned c = 0; c < 3; ++c) {
        const std::uint64_t top = (std::uint64_t(1) << p.directBits[c]) - 1;
        levels.channel[c].resize(top + 1);
        for (std::uint64_t v = 0; v <= top; ++v) {
            const std::uint64_t wide = (v * range + top / 2) / top;
            levels.channel[c][v] = static_cast<unsigned char>((wide * 255 + range / 2) / range);
        }
    }
}

void lbmDirectRow(const LbmHeader &p, const unsigned char *stored, const LbmDirectLevels &levels, unsigned char *out)
{
    const std::size_t planeBytes = lbmPlaneBytes(p), width = p.width;
    const unsigned char *planes = stored;
    for (unsigned channel = 0; channel < 3; ++channel) {
        const unsigned bits = p.directBits[channel];
        const unsigned low = bits < 8 ? bits : 8;
        const unsigned char *level = levels.channel[channel].data();
        for (std::size_t c = 0; c * 8 < width; ++c) {
            const std::size_t n = width - c * 8 < 8 ? width - c * 8 : 8;
            const std::uint64_t lows = gather(planes, planeBytes, low, c);
            const std::uint64_t highs = bits > 8 ? gather(planes + 8 * planeBytes, planeBytes, bits - 8, c) : 0;
            // The copy's bytes are blue, green, red.
            unsigned char *pixel = out + c * 24 + (2 - channel);
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned v = unsigned((lows >> (8 * i)) & 0xFF) | unsigned((highs >> (8 * i)) & 0xFF) << 8;
                pixel[3 * i] = level[v];
            }
        }
        planes += bits * planeBytes;
    }
}
