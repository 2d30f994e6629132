#include "bmp_copy.h"

#include "bytes.h"

namespace {

const std::size_t headerBytes = 14 + 40;
const std::size_t paletteBytes = 256 * 4;

} // namespace

std::size_t startBmpCopy(std::vector<unsigned char> &copy, std::uint32_t width, std::uint32_t height,
                         unsigned bitCount, const unsigned char *palette)
{
    const bool indexed = bitCount == 8;
    const std::size_t offBits = headerBytes + (indexed ? paletteBytes : 0);
    const std::size_t pixels = bmpCopyStride(width, bitCount) * height, size = offBits + pixels;
    copy.assign(size, 0);
    unsigned char *b = copy.data();
    b[0] = 'B';
    b[1] = 'M';
    setLe32(b + 2, static_cast<std::uint32_t>(size));
    setLe32(b + 10, static_cast<std::uint32_t>(offBits));
    setLe32(b + 14, 40);
    setLe32(b + 18, width);
    setLe32(b + 22, height);
    setLe16(b + 26, 1);
    setLe16(b + 28, bitCount);
    setLe32(b + 34, static_cast<std::uint32_t>(pixels));
    setLe32(b + 46, indexed ? 256 : 0);
    if (indexed && palette)
        for (std::size_t i = 0; i < 256; ++i) {
            b[headerBytes + 4 * i] = palette[3 * i + 2];
            b[headerBytes + 4 * i + 1] = palette[3 * i + 1];
            b[headerBytes + 4 * i + 2] = palette[3 * i];
        }
    return offBits;
}
