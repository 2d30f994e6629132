/*
 * Builds tiny pictures in memory, three through the format fixtures' makers and the LBM byte by
 * byte.
 */
#include "two_pixel_fixture.h"

#include "gif_fixture.h"
#include "other_fixture.h"
#include "png_fixture.h"

namespace {
// The PNG samples and the LBM map repeat these values by hand, so a change here must be made there
// too.
const Rgb red{200, 10, 10}, green{10, 200, 10};
}

Bytes twoPixelTga()
{
    TgaFile s;
    s.width = 2;
    s.height = 1;
    s.data = tgaPixels24(2, 1, {red, green});
    return makeTga(s);
}

Bytes twoPixelPng()
{
    PngFile s;
    s.width = 2;
    s.height = 1;
    s.samples = {200, 10, 10, 10, 200, 10};
    return makePng(s);
}

Bytes twoPixelLbm()
{
    // Lengths are big-endian; the outer 56 is 4 for the form type, 28 for BMHD, 14 for CMAP and 10
    // for BODY.
    return {'F', 'O', 'R', 'M', 0,   0,   0,   56,  'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D', 0,   0,   0,   20,
            0,   2,   0,   1,   0,   0,   0,   0,   8,   0,   0,   0,   0,   0,   1,   1,   0,   2,   0,   1,
            'C', 'M', 'A', 'P', 0,   0,   0,   6,   200, 10,  10,  10,  200, 10,  'B', 'O', 'D', 'Y', 0,   0,
            0,   2,   0,   1};
}

Bytes twoFrameGif()
{
    GifFile g;
    g.width = 2;
    g.height = 1;
    g.globalTable = {red, green};
    GifImage first;
    first.width = 2;
    first.height = 1;
    first.indices = {0, 1};
    first.control = true;
    first.delay = 10;
    GifImage second = first;
    second.indices = {1, 0};
    g.images = {first, second};
    return makeGif(g);
}
