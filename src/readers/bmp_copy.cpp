/*
 * Builds the front of a BMP in a byte vector: headers, then masks or a palette, with the pixels to
 * follow. startBmpCopy goes through putBmpCopyHeaders and then adds zeroed rows itself. A caller
 * of putBmpCopyHeaders alone has to append the pixelBytes it announced, since the size fields are
 * already written from that number.
 */
#include "bmp_copy.h"

#include "bytes.h"

namespace {

const std::size_t fileHeaderBytes = 14, infoHeaderBytes = 40;
const std::size_t paletteEntries = 256;
const std::uint32_t bitFields = 3;

} // namespace

void putBmpCopyHeaders(std::vector<unsigned char> &copy, const BmpCopyPixels &pixels, std::size_t pixelBytes,
                       const unsigned char *palette)
{
    const bool indexed = pixels.bitCount <= 8, masked = pixels.compression == bitFields;
    // The library reads exactly offBits - 54 bytes of palette before the
    // pixels, and for bit fields the three masks instead.
    const std::size_t offBits = fileHeaderBytes + infoHeaderBytes + (masked ? 12 : indexed ? 4 * paletteEntries : 0);
    copy.clear();
    copy.reserve(offBits + pixelBytes);
    // Zeroed, so header fields not set below read as 0.
    copy.resize(fileHeaderBytes + infoHeaderBytes, 0);
    unsigned char *b = copy.data();
    b[0] = 'B';
    b[1] = 'M';
    setLe32(b + 2, static_cast<std::uint32_t>(offBits + pixelBytes));
    setLe32(b + 10, static_cast<std::uint32_t>(offBits));
    setLe32(b + 14, infoHeaderBytes);
    setLe32(b + 18, pixels.width);
    setLe32(b + 22, pixels.height);
    setLe16(b + 26, 1);
    setLe16(b + 28, pixels.bitCount);
    setLe32(b + 30, pixels.compression);
    setLe32(b + 34, static_cast<std::uint32_t>(pixelBytes));
    setLe32(b + 46, indexed ? paletteEntries : 0);
    if (masked) {
        for (std::uint32_t mask : pixels.masks)
            putLe32(copy, mask);
    } else if (indexed) {
        // Growing with zeros leaves the entries black when palette is null, and the fourth byte of
        // an entry 0.
        copy.resize(offBits, 0);
        if (palette)
            for (std::size_t i = 0; i < paletteEntries; ++i) {
                unsigned char *entry = copy.data() + fileHeaderBytes + infoHeaderBytes + 4 * i;
                // Red, green, blue turn into blue, green, red: entry 2 takes palette[6..8] and
                // starts at byte 62.
                entry[0] = palette[3 * i + 2];
                entry[1] = palette[3 * i + 1];
                entry[2] = palette[3 * i];
            }
    }
}

std::size_t startBmpCopy(std::vector<unsigned char> &copy, std::uint32_t width, std::uint32_t height, unsigned bitCount,
                         const unsigned char *palette)
{
    BmpCopyPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.bitCount = bitCount;
    const std::size_t pixelBytes = bmpCopyStride(width, bitCount) * height;
    putBmpCopyHeaders(copy, pixels, pixelBytes, palette);
    // Only headers and palette are in copy so far, so its size is the pixel offset: 54 at 24 bits,
    // 1078 at 8.
    const std::size_t offBits = copy.size();
    copy.resize(offBits + pixelBytes, 0);
    return offBits;
}
