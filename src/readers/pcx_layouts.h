// The PCX pixel layouts we read, and how each reaches the library's decoder,
// which knows only 8 bits in one plane (with a 256-colour palette after the
// pixels) and 8 bits in three planes. Four 8-bit planes reach it as three
// (the fourth, alpha, is read by pcx_reader.cpp); 1, 2 and 4-bit pixels
// become 8-bit indices in one plane with a palette of their own.
//
// Read: 8 bits in 1, 3 or 4 planes; 1 bit in 1 to 4 planes (plane p gives
// bit p of the index); 2 and 4 bits packed in one plane, most significant
// pixel first. Any other pair of bits and planes is none of these.
#pragma once

#include <cstddef>

struct PcxLayout {
    unsigned bits = 0;             // per pixel in each plane
    unsigned planes = 0;
    std::size_t width = 0;         // pixels
    std::size_t bytesPerLine = 0;  // stored bytes of one plane of one row, padding included
};

// True for the layouts listed above.
bool pcxLayoutRead(unsigned bits, unsigned planes);

// Bytes of one plane of one row that hold pixels: the rest is padding.
std::size_t pcxPixelBytes(const PcxLayout &l);

// 3 when the picture reaches the library as 24-bit planes, 1 for 8-bit indices.
unsigned pcxCopyPlanes(const PcxLayout &l);

// One stored row (planes x bytesPerLine bytes, plane after plane) into the
// copy's row: pcxCopyPlanes(l) planes of width bytes each.
void pcxCopyRow(const PcxLayout &l, const unsigned char *stored, unsigned char *out);

// The copy's 256-entry palette (red, green, blue bytes) for a picture that
// reaches the library as 8-bit indices. header is the file's 128-byte
// header; trailer holds the file's 768-byte palette after the pixels, or is
// null when the file has none. Entries the file gives no colour are black.
void pcxCopyPalette(const PcxLayout &l, const unsigned char *header, const unsigned char *trailer,
                    unsigned char out[768]);
