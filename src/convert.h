// The one conversion step both modes share: load from the first path or,
// failing that, the second, and write the picture to the output path.
#pragma once

#include <string>

struct RGB;

enum class FrameResult { converted, missing, notWritten };

// Writes the not-found or not-written message itself; a converted picture
// writes nothing to the console.
FrameResult convertPicture(RGB *palette, const std::string &first, const std::string &second,
                           const std::string &output);
