// The converter's only door to the image library: start it, load a picture
// (read and parsed by us, and handed to the library only as a copy in memory,
// never as a path), save one safely, release it.
#pragma once

#include <string>

#include <allegro.h>

// Starts the library in the way of this platform (images_start_unix.cpp,
// images_start_win.cpp): never waiting on a display. False when it cannot.
bool startImageLibrary();

// Working colour depth of every picture the tool loads.
void useWorkingDepth();

void fillWorkingPalette(RGB *palette);

// Null when nothing can be loaded from path: missing, unreadable, not named
// .bmp, .tga, .pcx, .png, .lbm, .ilbm or .iff (in any case), refused by our
// readers, or refused by the library.
BITMAP *loadPicture(const std::string &path, RGB *palette);

// Writes the picture as a BMP, replacing path whole or not at all; false
// when path leaves its folder (see output.h) or the write fails.
bool savePicture(const std::string &path, BITMAP *picture, const RGB *palette);

void releasePicture(BITMAP *picture);
