// The program-wide values that main.cpp defines, shared by both modes.
#pragma once

#include <string>

// Base name of the images to convert; set by the dialogue or, in a file
// list, to each name in turn.
extern std::string loadname;
// Number of the next frame of a sequence.
extern int start;
