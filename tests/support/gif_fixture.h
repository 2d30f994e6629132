// A small GIF writer for test fixtures, so that a row says "two images, the
// second interlaced at 3,1 with its own table, disposal 3" instead of
// carrying a blob. The image data is compressed by a real LZW encoder at the
// code size asked for.
#pragma once

#include <string>

#include "bmp_fixture.h"

struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // width x height, top row first, as shown (not in interlaced order)
    std::vector<Rgb> localTable;        // empty: no local table
    int localTableBits = 0;             // 0: the fewest bits that hold localTable (at least 1); padded with black
    bool interlaced = false;            // rows stored in the four interlaced passes
    // A graphic control extension before the image.
    bool control = false;
    int disposal = 0;                   // 0 none, 1 keep, 2 background, 3 previous (any 0..7 is written)
    int delay = 0;                      // hundredths of a second
    int transparentIndex = -1;          // -1: no transparent index
    int codeSize = 0;                   // LZW minimum code size; 0: the table's bits, at least 2
    // When not empty, the image data exactly as stored after the code size
    // byte (sub-blocks and their terminator), in place of the encoding of
    // indices; for damaged data.
    Bytes data;
    // Encoder choices that every decoder must take: a clear code every this
    // many codes (0: only when the table is full), and at a full table no
    // clear code at all, the codes staying at 12 bits.
    int clearEvery = 0;
    bool deferredClear = false;
};

struct GifFile {
    std::string version = "89a";
    int width = 0, height = 0;          // the logical screen
    std::vector<Rgb> globalTable;       // empty: no global table
    int globalTableBits = 0;            // 0: the fewest bits that hold globalTable (at least 1); padded with black
    int background = 0;
    bool loop = false;                  // a NETSCAPE2.0 looping extension after the screen
    std::vector<GifImage> images;
    Bytes beforeTrailer;                // more blocks (extensions) after the last image
    bool trailer = true;
};

Bytes makeGif(const GifFile &gif);

// The LZW stream of these codes as stored: packed at the widths a decoder
// reads them (growing as its table grows, starting at codeSize + 1 bits, the
// table reset by every clear code), cut into sub-blocks, with the
// terminator. For streams no encoder makes: codes past the table, nothing
// but clear codes, no end code.
Bytes gifCodes(const std::vector<int> &codes, int codeSize);

// Bytes cut into sub-blocks of at most 255, with the terminator.
Bytes gifSubBlocks(const Bytes &data);

// The sub-blocks of LZW-compressed indices at codeSize, with the terminator.
Bytes gifLzw(const std::vector<std::uint8_t> &indices, int codeSize, int clearEvery = 0, bool deferredClear = false);
