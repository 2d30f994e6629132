// The canvas of a GIF as a viewer composes it: the logical screen, clear at
// the start; each image drawn at its offset, clipped to the screen, its
// transparent index leaving the canvas as it was; then its disposal. The
// canvas lives in the BMP copy that the library is handed for each frame
// (24-bit, clear pixels black), beside a flag a pixel for where it is clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GifColour {
    std::uint8_t red, green, blue;
};

// An image's place on the canvas: what is left of it once clipped.
struct GifPlacement {
    int left = 0, top = 0;                    // the image's own offset
    unsigned width = 0, height = 0;           // the image's own size
    unsigned x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the canvas columns [x0, x1) and rows [y0, y1) it covers
};

struct GifCanvas {
    std::uint32_t width = 0, height = 0;
    std::vector<unsigned char> copy;  // the whole BMP
    std::size_t bottomRow = 0, stride = 0;
    std::vector<bool> clear;  // a flag a pixel, rows from the top
    std::size_t clearCount = 0;
    // The covered part of the canvas before the image whose disposal
    // restores it was drawn.
    std::vector<unsigned char> savedColours;
    std::vector<bool> savedClear;
};

// A width x height canvas, every pixel clear.
void startCanvas(GifCanvas &canvas, std::uint32_t width, std::uint32_t height);

GifPlacement placeImage(const GifCanvas &canvas, int left, int top, unsigned width, unsigned height);

// Draws row y of the image (from its top; width indices) in the colours of
// table (entries of it; an index past them is black). transparent is the
// index that leaves the canvas alone, or -1.
void drawImageRow(GifCanvas &canvas, const GifPlacement &place, unsigned y, const std::uint8_t *indices,
                  const GifColour *table, std::size_t entries, int transparent);

// Disposal: what the image covered becomes clear, or what it was before.
void clearPlacement(GifCanvas &canvas, const GifPlacement &place);
void savePlacement(GifCanvas &canvas, const GifPlacement &place);
void restorePlacement(GifCanvas &canvas, const GifPlacement &place);
