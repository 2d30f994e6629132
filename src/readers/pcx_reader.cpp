#include "pcx_reader.h"

#include "reader_limits.h"

bool mendPcx(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy)
{
    // Nothing past the header is no picture, only a claim to one: it must
    // not cost the memory of a whole picture.
    if (file.size() <= 128)
        return false;
    const unsigned char *h = file.data();
    // The library computes the size from the window as 16-bit values.
    const long width = static_cast<long>(readLe16(h + 8)) - static_cast<long>(readLe16(h + 4)) + 1;
    const long height = static_cast<long>(readLe16(h + 10)) - static_cast<long>(readLe16(h + 6)) + 1;
    const long bytesPerLine = static_cast<long>(readLe16(h + 66));
    if (!pictureFits(width, height))
        return false;
    // Rows are padded to an even count; anything past twice the width is no padding.
    if (bytesPerLine < width || bytesPerLine > 2 * width + 16)
        return false;
    copy = file;
    return true;
}
