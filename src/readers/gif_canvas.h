// The canvas of a GIF as a viewer composes it: the logical screen, clear at
// the start; each image drawn at its offset, clipped to the screen, its
// transparent index leaving the canvas as it was; then its disposal. The
// canvas lives in the copy that the library is handed for each frame,
// beside a flag a pixel for where it is clear. A file whose every image
// takes the global table gets a copy of 8-bit indices over that table: an
// uncompressed colour-mapped TGA, top row first, whose rows the library's
// TGA decoder reads in one piece each (its BMP decoder takes four calls a
// pixel), through the palette path every palette format takes. Any other
// file gets a 24-bit BMP of colours (bmp_copy.h). Both give the same output
// for the same colours. Clear pixels hold index 0 or black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GifColour {
    std::uint8_t red, green, blue;
};

// An image's place on the canvas: what is left of it once clipped.
struct GifPlacement {
    unsigned left = 0, top = 0;               // the image's own offset
    unsigned width = 0, height = 0;           // the image's own size
    unsigned x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the canvas columns [x0, x1) and rows [y0, y1) it covers
};

struct GifCanvas {
    std::uint32_t width = 0, height = 0;
    bool indexed = false;                  // 8-bit indices over one table (a TGA), or 24-bit colours (a BMP)
    std::vector<unsigned char> copy;       // the whole file
    std::size_t firstRow = 0, stride = 0;  // where the rows start (the bottom one in a BMP), and their length
    // A bit a pixel, rows from the top, set where it is clear: whole words,
    // so that sprites over a clear screen cost little.
    std::vector<std::uint64_t> clear;
    bool maybeClear = true;  // false only when no bit is set
    // The covered part of the canvas before the image whose disposal
    // restores it was drawn, and its clear bits, a row after the other.
    std::vector<unsigned char> savedPixels;
    std::vector<std::uint64_t> savedClear;
};

// Whether pixel i of bits (rows from the top) is clear.
inline bool isClear(const std::vector<std::uint64_t> &bits, std::size_t i) { return (bits[i >> 6] >> (i & 63)) & 1; }

// True when some pixel of the canvas is clear; notes the answer.
bool anyClear(GifCanvas &canvas);

// A width x height canvas, every pixel clear: of 8-bit indices over table
// (entries of it, the rest black) when indexed, else of colours.
void startCanvas(GifCanvas &canvas, std::uint32_t width, std::uint32_t height, bool indexed, const GifColour *table,
                 std::size_t entries);

GifPlacement placeImage(const GifCanvas &canvas, unsigned left, unsigned top, unsigned width, unsigned height);

// Draws row y of the image (from its top; width indices) in the colours of
// table (entries of it; an index past them is black). transparent is the
// index that leaves the canvas alone, or -1. An indexed canvas takes the
// indices as they are: its table is the image's.
void drawImageRow(GifCanvas &canvas, const GifPlacement &place, unsigned y, const std::uint8_t *indices,
                  const GifColour *table, std::size_t entries, int transparent);

// Disposal: what the image covered becomes clear, or what it was before.
void clearPlacement(GifCanvas &canvas, const GifPlacement &place);
void savePlacement(GifCanvas &canvas, const GifPlacement &place);
void restorePlacement(GifCanvas &canvas, const GifPlacement &place);
