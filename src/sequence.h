// The sequence conversion behind the dialogue: frames loadname + N + ".bmp"
// from N = start on. Everything here speaks to the user through standard
// output only.
#pragma once

#include <string>

#include "convert.h"

// Converts frame `number` of the sequence named by `loadname` to outputPath.
FrameResult loadImage(RGB *palette, int number, const OutputPath &outputPath);

// Runs the whole sequence from `start`. Returns false when a frame could not
// be written (the message is already out); ends the process itself with
// exitFailed when the user refuses an overwrite.
bool beginGenerate();
