// A small PNG writer for test fixtures: a row says "palette at 2 bits,
// interlaced, 7x6, these samples" instead of carrying a blob. Rows are stored
// with filter type 0 and compressed with zlib.
#pragma once

#include "bmp_fixture.h"

struct PngChunk {
    std::string type;  // four letters
    Bytes data;
};

struct PngFile {
    std::uint32_t width = 0, height = 0;
    std::uint8_t depth = 8;
    std::uint8_t colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    std::uint8_t compression = 0, filter = 0, interlace = 0;  // interlace 1: Adam7
    // Every sample of every pixel, top row first, pixel by pixel (indices
    // for a palette picture).
    std::vector<std::uint16_t> samples;
    std::vector<Rgb> palette;  // a PLTE chunk when not empty
    Bytes trns;                // a tRNS chunk when not empty
    std::vector<PngChunk> beforeData, afterData;  // more chunks, either side of the image data
    Bytes stream;              // the image data as stored; empty: zlib of pngRows()
    std::size_t idatSize = 0;  // bytes per IDAT chunk; 0: one chunk
    // When not empty, the offsets in the stream where one IDAT chunk ends
    // and the next begins, in place of idatSize; an offset given twice
    // makes an empty chunk there, 0 one first and the stream's size one last.
    std::vector<std::size_t> idatCuts;
    bool iend = true;
};

// Samples per pixel of a colour type (1 for a type the rules do not know).
unsigned pngChannels(std::uint8_t colourType);
// The filtered rows of the picture (each a filter byte 0 and packed samples),
// pass after pass when interlaced.
Bytes pngRows(const PngFile &png);
// Level 0 stores the rows uncompressed, as big as they are.
Bytes zlibOf(const Bytes &raw, int level = 9);
Bytes pngChunk(const std::string &type, const Bytes &data);
Bytes makePng(const PngFile &png);
