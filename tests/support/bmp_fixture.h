// A small BMP writer for test fixtures, so that a test says "8-bit RLE, 3x2,
// these pixels" instead of carrying a blob.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
std::string describe(const Rgb &c);

// Everything a BMP header can say. Defaults give a valid 40-byte file once
// width, height, bitCount and data are set; fields left at -1 are derived.
struct BmpFile {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;     // negative: top-down
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::vector<Rgb> palette;    // written as 4-byte entries (3 for a 12-byte header)
    std::int64_t colorsUsed = -1;  // -1: palette.size()
    std::vector<std::uint32_t> masks;  // bit fields (red, green, blue, alpha): after a 40-byte header, inside larger ones
    Bytes data;                  // pixel data exactly as stored
    std::int64_t offBits = -1;   // -1: right after the palette
};
Bytes makeBmp(const BmpFile &fields);

// Pixel data helpers. Pixels are given top row first, as one reads a picture.
Bytes rows24(int width, int height, const std::vector<Rgb> &pixels);
Bytes rows8(int width, int height, const std::vector<std::uint8_t> &indices);
// Pixel values at any bit count: below 8 bits packed from the high bits of
// each byte, from 8 bits up little-endian; rows padded to 4 bytes.
Bytes rowsOf(int width, int height, unsigned bitCount, const std::vector<std::uint64_t> &values);
// A plain RLE8 stream: runs within rows, end of line, end of bitmap.
Bytes rle8(int width, int height, const std::vector<std::uint8_t> &indices);

// Common fixtures.
BmpFile paletted8(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices);
Bytes bmp24(int width, int height, const std::vector<Rgb> &pixels);
Bytes bmp8(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices);
Bytes bmpRle8(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices);
Bytes bmpRle8Stream(int width, int height, const std::vector<Rgb> &palette, const Bytes &stream);

// What the tool's 16-bit working depth makes of a colour: a 24-bit source
// colour, and a palette colour (palettes pass through 6 bits per channel first).
Rgb through16(Rgb c);
Rgb paletteThrough16(Rgb c);
std::vector<Rgb> through16Each(const std::vector<Rgb> &colours);

Rgb grey(std::uint8_t level);

// A small palette and picture used by many tests.
std::vector<Rgb> testPalette();
std::vector<std::uint8_t> testIndices(int width, int height, int seed = 0);
std::vector<Rgb> colours(const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices);
