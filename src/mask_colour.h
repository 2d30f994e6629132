// The library's mask colour where a picture is transparent. The library
// marks transparency in its 15, 16, 24 and 32-bit pictures with that one
// colour, bright magenta, which its sprite routines skip; a BMP keeps no
// alpha, so an output shows the mask colour wherever its source was
// transparent. Opaque pixels keep the colour the library gave them.
// Which pixels are transparent is transparency.h's rule, for a reader's
// flags and for the alpha the library decodes alike.
#pragma once

#include <allegro.h>

#include "transparency.h"

// A picture the library decoded with its alpha (32 bits), brought to the
// working depth as the library's own blit converts it, with the mask colour
// where its alpha (8 bits) is transparent, at every such pixel: its
// transparency is meant (a PNG's), even where it is clear everywhere. At
// 16 bits, the working depth, both happen in one walk over the picture.
// The picture is released; null when the library cannot allocate the new
// one.
BITMAP *alphaToMaskColour(BITMAP *picture);

// Gives every pixel that transparent marks the picture's mask colour.
void paintMaskColour(BITMAP *picture, const Transparency &transparent);
