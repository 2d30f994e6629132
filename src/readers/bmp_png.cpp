/*
 * Checks the BMP headers in order, each test making the next one's arithmetic sound, then passes
 * the bytes from the pixel data offset onward to the PNG check and compares the two picture sizes.
 */
#include "bmp_png.h"

#include <cstdint>

#include "bmp_reader.h"
#include "png_reader.h"

namespace {

const std::uint32_t bi_png = 5;

} // namespace

BmpRefusal mendBmpHoldingPng(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy)
{
    BmpHeaders s;
    if (const BmpRefusal refused = readBmpHeaders(file, s); refused != BmpRefusal::none)
        return refused;
    // The header kind comes first because OS/2 headers number their compressions differently.
    if (!isWindowsBmpHeader(s.headerSize))
        return BmpRefusal::headerSize;
    if (s.compression != bi_png)
        return BmpRefusal::compression;
    if (s.width < 1 || s.height < 1)
        return BmpRefusal::pictureSize;
    if (s.offBits < bmpFileHeaderSize + s.headerSize)
        return BmpRefusal::offsetInHeaders;
    // An offset equal to the file size is refused too, so at least one byte remains below.
    if (s.offBits >= file.size())
        return BmpRefusal::offsetPastEnd;
    std::uint32_t pngWidth = 0, pngHeight = 0;
    if (mendPngBytes(file.data() + s.offBits, file.size() - s.offBits, copy, pngWidth, pngHeight) != PngRefusal::none)
        return BmpRefusal::pngInside;
    // On a mismatch copy may already be filled; only the result tells whether to use it.
    return pngWidth == s.width && pngHeight == s.height ? BmpRefusal::none : BmpRefusal::pngSize;
}
