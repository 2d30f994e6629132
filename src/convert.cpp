#include "convert.h"

#include <cerrno>
#include <cstddef>
#include <iostream>

#include "images.h"
#include "write_failure.h"

namespace {

void reportNotFound(const std::string &path) { std::cout << "\n\n" << path << " not found.\n\n"; }

void reportNotWritten(const OutputPath &path, int error)
{
    std::cout << "\n\n" << shownPath(path) << " could not be written: " << writeFailureReason(path, error) << ".\n\n";
}

// The output of frame k (from 1) of an animation whose one picture would go
// to output.
OutputPath frameOutput(const OutputPath &output, std::size_t k)
{
    const std::string suffix = ".bmp";
    const std::string &below = output.below;
    const bool bmp =
        below.size() >= suffix.size() && below.compare(below.size() - suffix.size(), suffix.size(), suffix) == 0;
    return OutputPath{output.temp,
                      (bmp ? below.substr(0, below.size() - suffix.size()) : below) + "_dec" + std::to_string(k) + suffix};
}

}  // namespace

FrameResult convertPicture(RGB *palette, const std::string &first, const std::string &second, const OutputPath &output)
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
    OutputPath failed;
    int error = 0;
    const bool taken = takePictures(*pictures, palette, [&](BITMAP *picture) {
        const OutputPath path = count == 1 ? output : frameOutput(output, ++k);
        // A name that climbs out of its folder, or could be read as naming
        // something else, is not written, like any other output that cannot be.
        const bool written = picture && savePicture(path, picture, palette, error);
        if (picture)
            releasePicture(picture);
        else
            error = ENOMEM;  // the library refuses a frame of a copy that passed our checks only for want of memory
        if (!written)
            failed = path;
        return written;
    });
    closePictures(pictures);
    if (!taken && failed.below.empty())
        failed = count == 1 ? output : frameOutput(output, k + 1);
    if (!failed.below.empty()) {
        reportNotWritten(failed, error);
        return FrameResult::notWritten;
    }
    return FrameResult::converted;
}
