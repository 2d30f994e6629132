// Small TGA and PCX writers for test fixtures.
#pragma once

#include "bmp_fixture.h"

struct TgaSpec {
    std::uint8_t imageType = 2;     // 1 mapped, 2 true colour, 3 grey; +8 for RLE
    std::uint8_t mapType = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapEntryBits = 24;
    Bytes map;                      // colour map as stored
    std::uint16_t width = 0, height = 0;
    std::uint8_t bits = 24;
    std::uint8_t descriptor = 0;    // 0x20: top row first
    std::string id;
    Bytes data;                     // pixel data as stored
};
Bytes makeTga(const TgaSpec &fields);
// Pixels as stored in a bottom-up 24-bit TGA (blue, green, red), top row given first.
Bytes tgaPixels24(int width, int height, const std::vector<Rgb> &pixels);

// An 8-bit PCX: one plane, RLE rows of bytesPerLine bytes, 256-colour palette at the end.
Bytes makePcx8(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices,
               int bytesPerLine = -1);
// A 24-bit PCX: three planes per row.
Bytes makePcx24(int width, int height, const std::vector<Rgb> &pixels);
