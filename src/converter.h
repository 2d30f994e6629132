// The converter's program-wide values and its two modes. Everything here
// speaks to the user through standard output only.
#pragma once

#include <string>

#include "convert.h"

// Base name of the images to convert; set by the dialogue or, in a file
// list, to each name in turn.
extern std::string loadname;
// Number of the next frame of a sequence.
extern int start;

// Converts frame `number` of the sequence named by `loadname` to outputPath.
FrameResult loadImage(RGB *palette, int number, std::string outputPath);

// Runs the whole sequence from `start`. Returns false when a frame could not
// be written (the message is already out); ends the process itself with
// exitFailed when the user refuses an overwrite.
bool beginGenerate();

// Converts the images named by argv[2..] from the prefix argv[1]. Returns
// the exit status: exitComplete, or exitFailed at the first name that cannot
// be loaded or written.
int convertFileList(int argc, char **argv);
