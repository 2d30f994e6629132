// Small TGA and PCX writers for test fixtures.
#pragma once

#include "bmp_fixture.h"

struct TgaFile {
    std::uint8_t imageType = 2;     // 1 mapped, 2 true colour, 3 grey; +8 for RLE
    std::uint8_t mapType = 0;
    std::uint16_t mapFirst = 0;     // index of the map's first entry
    std::uint16_t mapLength = 0;
    std::uint8_t mapEntryBits = 24;
    Bytes map;                      // colour map as stored
    std::uint16_t width = 0, height = 0;
    std::uint8_t bits = 24;
    std::uint8_t descriptor = 0;    // 0x20: top row first, 0x10: right to left
    std::string id;
    Bytes data;                     // pixel data as stored
    // A version 2 extension area (495 bytes, as writers make it, all zero but
    // its size and this attributes type) after the data, and the footer
    // that points to it; -1: neither.
    int attributesType = -1;
    std::uint16_t extensionSize = 495;  // the size the extension area states
};
Bytes makeTga(const TgaFile &fields);
// Pixels as stored in a bottom-up 24-bit TGA (blue, green, red), top row given first.
Bytes tgaPixels24(int width, int height, const std::vector<Rgb> &pixels);

// An 8-bit PCX: one plane, RLE rows of bytesPerLine bytes, 256-colour palette at the end.
Bytes makePcx8(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices,
               int bytesPerLine = -1);
// A 24-bit PCX: three planes per row.
Bytes makePcx24(int width, int height, const std::vector<Rgb> &pixels);

// Any PCX: each line is one plane of one row (row 0 plane 0, row 0 plane 1,
// ...), its pixel bytes only; the writer pads it to bytesPerLine with zeros.
struct PcxFile {
    int width = 0, height = 0;
    std::uint8_t version = 5;
    std::uint8_t encoding = 1;      // 1 RLE, 0 uncompressed
    std::uint8_t bits = 8;          // per pixel in each plane
    std::uint8_t planes = 1;
    int bytesPerLine = -1;          // -1: the longest line, rounded up to even
    std::vector<Rgb> headerPalette; // up to 16 entries; the rest are zero
    std::vector<Bytes> lines;
    Bytes trailer;                  // after the pixel data, as it is
};
Bytes makePcx(const PcxFile &fields);
// The 256-colour palette that follows 8-bit pixels: the byte 12, then 768 bytes.
Bytes pcxPalette(const std::vector<Rgb> &palette);
// Pixel values of bits each, packed from the high bits of each byte.
Bytes packedBits(const std::vector<std::uint8_t> &values, unsigned bits);
