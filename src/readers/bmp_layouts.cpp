#include "bmp_layouts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "bmp_rle.h"
#include "bytes.h"
#include "transparency.h"

namespace {

// The stored row that is y-th from the bottom, as far as the file holds it.
struct Row {
    const unsigned char *data;
    std::size_t bytes;  // held by the file; the rest of the row reads as zeros
};

Row storedRow(const StoredPixels &in, std::size_t y)
{
    const std::size_t stride = bmpRowBytes(in.width, in.bitCount);
    const std::size_t from = (in.topDown ? in.height - 1 - y : y) * stride;
    if (from >= in.size)
        return {in.data, 0};
    return {in.data + from, std::min(stride, in.size - from)};
}

// Calls convert(pixel, x) for each pixel of a row that the file holds at
// least in part, size bytes each; a pixel cut off by the end of the file is
// passed padded with zeros. A short row is never copied whole: one row can
// be the whole picture. Pixels not passed are all zero, which every layout
// maps to 0, as the output rows start.
template <class Convert>
void forHeldPixels(const Row &row, std::size_t width, std::size_t size, Convert convert)
{
    const std::size_t whole = std::min(width, row.bytes / size);
    for (std::size_t x = 0; x < whole; ++x)
        convert(row.data + x * size, x);
    if (whole < width && row.bytes > whole * size) {
        unsigned char last[8] = {};
        std::memcpy(last, row.data + whole * size, row.bytes - whole * size);
        convert(last, whole);
    }
}

// Appends one zeroed output row and returns it.
unsigned char *newRow(std::vector<unsigned char> &out, std::size_t stride)
{
    out.resize(out.size() + stride, 0);
    return out.data() + out.size() - stride;
}

// One channel of a bit-field pixel, scaled to 8 bits.
class Channel {
public:
    explicit Channel(std::uint32_t mask)
    {
        if (mask == 0)
            return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift_;
        }
        max_ = mask;
        if (max_ <= 0xFFFF) {
            table_.resize(max_ + 1);
            for (std::uint32_t v = 0; v <= max_; ++v)
                table_[v] = scaled(v);
        }
    }

    unsigned char of(std::uint32_t pixel) const
    {
        const std::uint32_t v = (pixel >> shift_) & max_;
        return table_.empty() ? scaled(v) : table_[v];
    }

private:
    // round(v * 255 / max); 0 for an empty mask.
    unsigned char scaled(std::uint32_t v) const
    {
        if (max_ == 0)
            return 0;
        return static_cast<unsigned char>((std::uint64_t(v) * 255 + max_ / 2) / max_);
    }

    unsigned shift_ = 0;
    std::uint32_t max_ = 0;  // the mask shifted down to bit 0
    std::vector<unsigned char> table_;
};

// 8-bit sRGB for each linear value 0..8192 (1.0) of a 64-bit pixel.
std::array<unsigned char, 8193> linearToSrgb()
{
    std::array<unsigned char, 8193> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double v = static_cast<double>(i) / 8192.0;
        const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        table[i] = static_cast<unsigned char>(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
    }
    return table;
}

} // namespace

std::size_t bmpRowBytes(std::size_t width, unsigned bitCount)
{
    return static_cast<std::size_t>((std::uint64_t(width) * bitCount + 31) / 32 * 4);
}

bool libraryReadsMasks(unsigned bitCount, const ChannelMasks &m)
{
    if (bitCount == 16)
        return m.blue == 0x1F && ((m.red == 0x7C00 && m.green == 0x3E0) || (m.red == 0xF800 && m.green == 0x7E0));
    return bitCount == 32 && m.red == 0xFF0000 && m.green == 0xFF00 && m.blue == 0xFF;
}

void repackBitFields(const StoredPixels &in, const ChannelMasks &masks, std::vector<unsigned char> &out)
{
    const bool wide = in.bitCount == 32;
    const std::uint32_t within = wide ? 0xFFFFFFFFu : 0xFFFFu;
    const Channel red(masks.red & within), green(masks.green & within), blue(masks.blue & within);
    const std::size_t stride = bmpRowBytes(in.width, 24);
    out.reserve(out.size() + stride * in.height);
    for (std::size_t y = 0; y < in.height; ++y) {
        unsigned char *to = newRow(out, stride);
        forHeldPixels(storedRow(in, y), in.width, wide ? 4 : 2, [&](const unsigned char *from, std::size_t x) {
            const std::uint32_t pixel = wide ? readLe32(from) : readLe16(from);
            to[3 * x] = blue.of(pixel);
            to[3 * x + 1] = green.of(pixel);
            to[3 * x + 2] = red.of(pixel);
        });
    }
}

void findBitFieldAlpha(const StoredPixels &in, std::uint32_t mask, Transparency &transparent)
{
    const bool wide = in.bitCount == 32;
    mask &= wide ? 0xFFFFFFFFu : 0xFFFFu;
    if (mask == 0)
        return;
    unsigned shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const std::uint32_t full = mask >> shift;
    beginAlpha(transparent, in.width, in.height);
    std::vector<std::uint32_t> alpha(in.width);
    for (std::size_t y = 0; y < in.height; ++y) {
        std::fill(alpha.begin(), alpha.end(), 0);
        forHeldPixels(storedRow(in, y), in.width, wide ? 4 : 2, [&](const unsigned char *from, std::size_t x) {
            alpha[x] = ((wide ? readLe32(from) : readLe16(from)) >> shift) & full;
        });
        for (std::size_t x = 0; x < in.width; ++x)
            noteAlpha(transparent, x, in.height - 1 - y, alpha[x], full);
    }
    endAlpha(transparent);
}

void unpackTwoBits(const StoredPixels &in, std::vector<unsigned char> &out)
{
    const std::size_t stride = bmpRowBytes(in.width, 4);
    out.reserve(out.size() + stride * in.height);
    for (std::size_t y = 0; y < in.height; ++y) {
        unsigned char *to = newRow(out, stride);
        // A byte holds four pixels; pixels not held stay index 0.
        const Row row = storedRow(in, y);
        const std::size_t held = std::min(in.width, row.bytes * 4);
        for (std::size_t x = 0; x < held; ++x) {
            const unsigned index = (row.data[x / 4] >> (6 - 2 * (x % 4))) & 3;
            to[x / 2] |= static_cast<unsigned char>(x % 2 ? index : index << 4);
        }
    }
}

void repackSixtyFourBits(const StoredPixels &in, std::vector<unsigned char> &out)
{
    static const std::array<unsigned char, 8193> srgb = linearToSrgb();
    auto channel = [](const unsigned char *p) {
        const int v = static_cast<std::int16_t>(readLe16(p));
        return srgb[static_cast<std::size_t>(std::clamp(v, 0, 8192))];
    };
    const std::size_t stride = bmpRowBytes(in.width, 24);
    out.reserve(out.size() + stride * in.height);
    for (std::size_t y = 0; y < in.height; ++y) {
        unsigned char *to = newRow(out, stride);
        forHeldPixels(storedRow(in, y), in.width, 8, [&](const unsigned char *from, std::size_t x) {
            to[3 * x] = channel(from);
            to[3 * x + 1] = channel(from + 2);
            to[3 * x + 2] = channel(from + 4);
        });
    }
}

void decodeRle24(std::size_t width, std::size_t height, const unsigned char *p, const unsigned char *end,
                 std::vector<unsigned char> &out)
{
    const std::size_t stride = bmpRowBytes(width, 24);
    const std::size_t start = out.size();
    out.resize(start + stride * height, 0);
    walkRle(p, end, height, 3, [](std::size_t n) { return n * 3; },
            [&](std::size_t x, std::size_t y, std::size_t n, const unsigned char *data, std::size_t held, bool run) {
                if (!run)
                    n = held / 3;
                if (x >= width)
                    return;
                unsigned char *at = out.data() + start + y * stride + x * 3;
                const std::size_t kept = std::min(n, width - x);
                for (std::size_t i = 0; i < kept; ++i)
                    std::memcpy(at + 3 * i, run ? data : data + 3 * i, 3);
            });
}
