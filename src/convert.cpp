#include "convert.h"

#include <iostream>

#include "images.h"

namespace {

void reportNotFound(const std::string &path) { std::cout << "\n\n" << path << " not found.\n\n"; }

void reportNotWritten(const std::string &path) { std::cout << "\n\n" << path << " could not be written.\n\n"; }

} // namespace

FrameResult convertPicture(RGB *palette, const std::string &first, const std::string &second, const std::string &output)
{
    BITMAP *picture = loadPicture(first, palette);
    if (!picture)
        picture = loadPicture(second, palette);
    if (!picture) {
        reportNotFound(second);
        return FrameResult::missing;
    }
    // A name that climbs out of its folder, or could be read as naming
    // something else, is not written, like any other output that cannot be.
    const bool written = savePicture(output, picture, palette);
    releasePicture(picture);
    if (!written) {
        reportNotWritten(output);
        return FrameResult::notWritten;
    }
    return FrameResult::converted;
}
