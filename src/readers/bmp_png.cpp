#include "bmp_png.h"

#include <cstdint>

#include "bmp_reader.h"
#include "png_reader.h"

namespace {

const std::uint32_t bi_png = 5;

} // namespace

bool mendBmpHoldingPng(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy)
{
    BmpHeaders s;
    if (!readBmpHeaders(file, s) || !isWindowsBmpHeader(s.headerSize))
        return false;
    if (s.compression != bi_png || s.width < 1 || s.height < 1)
        return false;
    if (s.offBits < bmpFileHeaderSize + s.headerSize || s.offBits >= file.size())
        return false;
    std::uint32_t pngWidth = 0, pngHeight = 0;
    if (!mendPngBytes(file.data() + s.offBits, file.size() - s.offBits, copy, pngWidth, pngHeight))
        return false;
    return pngWidth == s.width && pngHeight == s.height;
}
