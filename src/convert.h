// The one conversion step both modes share: load from the first path or,
// failing that, the second, and write what it holds to the output path.
#pragma once

#include <string>

#include "output.h"

struct RGB;

enum class FrameResult { converted, missing, notWritten };

// A source of one picture is written to output. The frames of an animation
// are written to output with "_decK" before its ".bmp", K from 1, as the
// frames of a sequence are numbered; the first frame that cannot be written
// stops them, and the frames before it stay written. Writes the not-found
// or not-written message itself; a converted source writes nothing to the
// console.
FrameResult convertPicture(RGB *palette, const std::string &first, const std::string &second,
                           const OutputPath &output);

