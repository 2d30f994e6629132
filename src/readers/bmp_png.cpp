/*
 * Reads a PNG stored inside a BMP by checking the BMP headers and leaving the picture to the PNG
 * reader, whose refusals come back as pngInside.
 */
#include "bmp_png.h"

#include <cstdint>

namespace {

const std::uint32_t bi_png = 5;

} // namespace

BmpRefusal parseBmpHoldingPng(const std::vector<unsigned char> &file, PngHeader &header)
{
    BmpHeader s;
    if (const BmpRefusal refused = readBmpHeader(file, s); refused != BmpRefusal::none)
        return refused;
    // readBmpHeader also lets 12-byte and OS/2 headers through, which cannot announce a PNG.
    if (!isWindowsBmpHeader(s.headerSize))
        return BmpRefusal::headerSize;
    if (s.storedCompression != bi_png)
        return BmpRefusal::compression;
    if (s.storedWidth < 1 || s.storedHeight < 1)
        return BmpRefusal::pictureSize;
    if (s.offBits < bmpFileHeaderSize + s.headerSize)
        return BmpRefusal::offsetInHeaders;
    // An offset equal to the file size leaves no byte of PNG; past this check the subtraction
    // below cannot wrap.
    if (s.offBits >= file.size())
        return BmpRefusal::offsetPastEnd;
    if (parsePngBytes(file.data() + s.offBits, file.size() - s.offBits, header) != PngRefusal::none)
        return BmpRefusal::pngInside;
    return header.width == s.storedWidth && header.height == s.storedHeight ? BmpRefusal::none : BmpRefusal::pngSize;
}

BmpRefusal copyBmpHoldingPng(const PngHeader &header, const std::vector<unsigned char> &file,
                             std::vector<unsigned char> &copy, Transparency &transparent)
{
    return copyPng(header, file, copy, transparent) == PngRefusal::none ? BmpRefusal::none : BmpRefusal::pngInside;
}
