#include "tga_reader.h"

#include <algorithm>
#include <cstring>

#include "reader_limits.h"

namespace {

const std::size_t headerSize = 18;

enum ImageType : unsigned { colourMapped = 1, trueColour = 2, grey = 3, rleFlag = 8 };

unsigned pixelBytesFor(unsigned type, unsigned bits, unsigned mapType)
{
    switch (type) {
    case colourMapped:
        return mapType == 1 && bits == 8 ? 1 : 0;
    case grey:
        return mapType == 0 && bits == 8 ? 1 : 0;
    case trueColour:
        if (mapType != 0)
            return 0;
        return bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
    default:
        return 0;
    }
}

} // namespace

bool mendTga(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy)
{
    if (file.size() < headerSize)
        return false;
    const unsigned char *h = file.data();
    const unsigned idLength = h[0], mapType = h[1], imageType = h[2];
    const unsigned mapLength = readLe16(h + 5), mapEntryBits = h[7];
    const unsigned width = readLe16(h + 12), height = readLe16(h + 14), bits = h[16];
    if ((imageType & ~rleFlag) == 0 || (imageType & ~(rleFlag | 3u)) != 0 || mapType > 1)
        return false;
    const unsigned type = imageType & 3u;
    const bool rle = imageType & rleFlag;
    const unsigned pixelBytes = pixelBytesFor(type, bits, mapType);
    if (pixelBytes == 0 || !pictureFits(width, height))
        return false;

    std::size_t mapBytes = 0;
    if (mapType == 1) {
        // The library keeps the map in a 256-entry array and the caller's palette.
        if (mapLength > 256)
            return false;
        if (mapEntryBits == 15 || mapEntryBits == 16)
            mapBytes = 2 * std::size_t(mapLength);
        else if (mapEntryBits == 24 || mapEntryBits == 32)
            mapBytes = mapEntryBits / 8 * std::size_t(mapLength);
        else
            return false;
    }
    const std::size_t mapStart = headerSize + idLength;
    if (file.size() < mapStart + mapBytes)
        return false;
    // Uncompressed pixels with not one byte of them in the file are only a
    // claim: a bare header must not cost the memory of a whole picture.
    if (!rle && file.size() == mapStart + mapBytes)
        return false;

    const std::size_t total = std::size_t(width) * height * pixelBytes;
    copy.assign(file.begin(), file.begin() + headerSize);
    copy[0] = 0;                     // the ID is not part of the picture
    copy[2] = static_cast<unsigned char>(type);
    if (mapType == 1 && mapEntryBits == 15)
        copy[7] = 16;                // same layout; the library only knows it as 16
    copy.insert(copy.end(), file.begin() + mapStart, file.begin() + mapStart + mapBytes);
    const std::size_t dataStart = copy.size();
    copy.resize(dataStart + total, 0);

    const unsigned char *p = file.data() + mapStart + mapBytes;
    const unsigned char *end = file.data() + file.size();
    unsigned char *out = copy.data() + dataStart;
    if (!rle) {
        std::memcpy(out, p, std::min<std::size_t>(total, static_cast<std::size_t>(end - p)));
        return true;
    }
    std::size_t done = 0;
    while (done < total && p < end) {
        const unsigned packet = *p++;
        const std::size_t count = std::min<std::size_t>((packet & 0x7F) + 1, (total - done) / pixelBytes);
        if (packet & 0x80) {
            if (static_cast<std::size_t>(end - p) < pixelBytes)
                break;
            for (std::size_t i = 0; i < count; ++i, done += pixelBytes)
                std::memcpy(out + done, p, pixelBytes);
            p += pixelBytes;
        } else {
            const std::size_t bytes = std::min<std::size_t>(count * pixelBytes, static_cast<std::size_t>(end - p));
            std::memcpy(out + done, p, bytes);
            done += bytes;
            p += bytes;
            if (bytes < count * pixelBytes)
                break;
        }
    }
    return true;
}
