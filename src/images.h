// The converter's only door to the image library: start it, load a picture
// (read and parsed by us, and handed to the library only as a copy in memory,
// never as a path), save one safely, release it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <allegro.h>

#include "output.h"

// Starts the library in the way of this platform (images_start_unix.cpp,
// images_start_win.cpp): never waiting on a display. False when it cannot.
bool startImageLibrary();

// Working colour depth of every picture the tool loads.
void useWorkingDepth();

void fillWorkingPalette(RGB *palette);

// Null when nothing can be loaded from path: missing, unreadable, not named
// .bmp, .tga, .pcx, .png, .lbm, .ilbm, .iff or .gif (in any case), refused by
// our readers, or refused by the library. A GIF gives its picture only when
// it is a still (one frame).
BITMAP *loadPicture(const std::string &path, RGB *palette);

// Whether path is named with one of those extensions, in any case.
bool namesReadFormat(const std::string &path);

// The pictures of one source, one at a time: a still has one, a GIF
// animation one a frame. Null when nothing can be loaded from path, as for
// loadPicture; a GIF is read and parsed whole before its first frame.
struct Pictures;
Pictures *openPictures(const std::string &path, RGB *palette);
std::size_t pictureCount(const Pictures &pictures);
// Hands each picture in turn to take, which releases it; stops when take
// returns false. False when take stopped it, or when the library could not
// make a picture (take is then handed null, once).
bool takePictures(Pictures &pictures, RGB *palette, const std::function<bool(BITMAP *)> &take);
void closePictures(Pictures *pictures);

// Writes the picture as a BMP, replacing path whole or not at all; false
// when path leaves its folder (see output.h) or the write fails, with error
// as finishOutput sets it.
bool savePicture(const OutputPath &path, BITMAP *picture, const RGB *palette, int &error);

void releasePicture(BITMAP *picture);
