// A BMP whose pixel data is a whole PNG file (compression 5 in a Windows
// header of 40, 52, 56, 108 or 124 bytes): the PNG goes through the PNG check
// (png_reader.h) and on to the PNG decoder.
//
// Refuses a file that is not such a BMP, a height that is not positive (such
// pictures cannot be stored top-down), a pixel data offset inside the headers
// or past the end of the file, and a PNG whose width and height are not the
// BMP header's. The PNG runs from the offset to the end of the file; the
// header's image size is not needed, as the PNG ends itself. The reasons
// given are BmpRefusal's (bmp_reader.h), pngInside and pngSize among them.
#pragma once

#include <vector>

#include "bmp_reader.h"

// BmpRefusal::none, with copy holding the checked PNG, or why the file is refused.
BmpRefusal mendBmpHoldingPng(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy);
