// A BMP whose pixel data is a whole PNG file (compression 5 in a Windows
// header of 40, 52, 56, 108 or 124 bytes): the PNG goes through the PNG
// reader (png_reader.h) and on to the PNG decoder, the BMP headers only
// checked.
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
#include "png_reader.h"

// The reader of reader.h. The header is the PNG's: the BMP headers say
// nothing the copy needs. parse refuses a PNG whose headers the PNG reader
// refuses as pngInside, copy one whose image data it refuses.
BmpRefusal parseBmpHoldingPng(const std::vector<unsigned char> &file, PngHeader &header);
BmpRefusal copyBmpHoldingPng(const PngHeader &header, const std::vector<unsigned char> &file,
                             std::vector<unsigned char> &copy, Transparency &transparent);
