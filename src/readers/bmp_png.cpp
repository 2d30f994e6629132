#include "bmp_png.h"

#include <cstdint>

#include "bmp_reader.h"
#include "bytes.h"
#include "png_reader.h"

namespace {

const std::uint32_t bi_png = 5;

} // namespace

bool mendBmpHoldingPng(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy)
{
    const unsigned char *d = file.data();
    if (file.size() < bmpFileHeaderSize + 40 || d[0] != 'B' || d[1] != 'M')
        return false;
    const std::uint32_t offBits = readLe32(d + 10);
    const std::uint32_t headerSize = readLe32(d + 14);
    if (!isWindowsBmpHeader(headerSize) || file.size() < bmpFileHeaderSize + headerSize)
        return false;
    const unsigned char *h = d + bmpFileHeaderSize;
    const std::int32_t width = static_cast<std::int32_t>(readLe32(h + 4));
    const std::int32_t height = static_cast<std::int32_t>(readLe32(h + 8));
    if (readLe32(h + 16) != bi_png || width < 1 || height < 1)
        return false;
    if (offBits < bmpFileHeaderSize + headerSize || offBits >= file.size())
        return false;
    std::uint32_t pngWidth = 0, pngHeight = 0;
    if (!mendPngBytes(d + offBits, file.size() - offBits, copy, pngWidth, pngHeight))
        return false;
    return pngWidth == static_cast<std::uint32_t>(width) && pngHeight == static_cast<std::uint32_t>(height);
}
