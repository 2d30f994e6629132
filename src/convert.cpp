#include "convert.h"

#include <cstddef>
#include <iostream>

#include "images.h"

namespace {

void reportNotFound(const std::string &path) { std::cout << "\n\n" << path << " not found.\n\n"; }

void reportNotWritten(const std::string &path) { std::cout << "\n\n" << path << " could not be written.\n\n"; }

// The output of frame k (from 1) of an animation whose one picture would go
// to output.
std::string frameOutput(const std::string &output, std::size_t k)
{
    const std::string suffix = ".bmp";
    const bool bmp =
        output.size() >= suffix.size() && output.compare(output.size() - suffix.size(), suffix.size(), suffix) == 0;
    return (bmp ? output.substr(0, output.size() - suffix.size()) : output) + "_dec" + std::to_string(k) + suffix;
}

}  // namespace

FrameResult convertPicture(RGB *palette, const std::string &first, const std::string &second, const std::string &output)
{
    Pictures *pictures = openPictures(first, palette);
    if (!pictures)
        pictures = openPictures(second, palette);
    if (!pictures) {
        reportNotFound(second);
        return FrameResult::missing;
    }
    const std::size_t count = pictureCount(*pictures);
    std::size_t k = 0;
    std::string failed;
    const bool taken = takePictures(*pictures, palette, [&](BITMAP *picture) {
        const std::string path = count == 1 ? output : frameOutput(output, ++k);
        // A name that climbs out of its folder, or could be read as naming
        // something else, is not written, like any other output that cannot be.
        const bool written = picture && savePicture(path, picture, palette);
        if (picture)
            releasePicture(picture);
        if (!written)
            failed = path;
        return written;
    });
    closePictures(pictures);
    if (!taken && failed.empty())
        failed = count == 1 ? output : frameOutput(output, k + 1);
    if (!failed.empty()) {
        reportNotWritten(failed);
        return FrameResult::notWritten;
    }
    return FrameResult::converted;
}
