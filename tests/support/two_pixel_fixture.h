// One small picture in each format the tool reads, for tests about names and
// folders rather than about a reader: 2x1, red then green (the GIF an
// animation of two frames, the second green then red).
#pragma once

#include "bmp_fixture.h"

Bytes twoPixelTga();
Bytes twoPixelPng();
// A PBM with a two-colour map.
Bytes twoPixelLbm();
// Each image has a delay, so that each is a frame of its own.
Bytes twoFrameGif();
