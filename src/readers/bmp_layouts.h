// BMP pixel layouts that the library's decoder has no case for, rewritten
// as rows it reads: bit fields of any other shape and 64-bit pixels become
// 24-bit rows, 2-bit pixels become 4-bit rows, and an RLE24 stream becomes
// 24-bit rows. Every function appends whole rows, bottom row first, each
// padded to a multiple of 4 bytes, as in an uncompressed BMP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Uncompressed pixel data as the file stores it.
struct StoredPixels {
    const unsigned char *data;  // first byte of the pixel data
    std::size_t size;           // bytes of it the file holds; short data reads as zeros
    std::size_t width, height;  // pixels
    unsigned bitCount;
    bool topDown;               // rows stored top row first
};

struct Transparency;

struct ChannelMasks {
    std::uint32_t red = 0, green = 0, blue = 0;
};

// Bytes in one stored row of width pixels at bitCount bits, padding included.
std::size_t bmpRowBytes(std::size_t width, unsigned bitCount);

// True when the library's decoder maps these masks at this bit count itself:
// 5-5-5 or 5-6-5 at 16 bits, 8-8-8 in the low three bytes at 32 bits.
bool libraryReadsMasks(unsigned bitCount, const ChannelMasks &masks);

// 16 or 32-bit pixels of any masks into 24-bit rows. Each channel is the
// pixel's bits under its mask, shifted down, and scaled from 0..mask to
// 0..255 with rounding; a mask with holes keeps its bits' weights. Mask bits
// beyond the pixel are ignored, and a zero mask gives 0.
void repackBitFields(const StoredPixels &in, const ChannelMasks &masks, std::vector<unsigned char> &out);

// The alpha of 16 or 32-bit pixels under mask, in transparent (transparency.h):
// the pixel's bits under the mask, shifted down, out of the mask shifted
// down; mask bits beyond the pixel are ignored, and pixels the file does not
// hold are 0, as their colours are.
void findBitFieldAlpha(const StoredPixels &in, std::uint32_t mask, Transparency &transparent);

// 2-bit pixels into 4-bit rows of the same indices.
void unpackTwoBits(const StoredPixels &in, std::vector<unsigned char> &out);

// 64-bit pixels (blue, green, red, alpha: signed 16-bit fixed point with 13
// fraction bits, colours in linear light) into 24-bit sRGB rows. Alpha is
// dropped.
void repackSixtyFourBits(const StoredPixels &in, std::vector<unsigned char> &out);

// An RLE24 stream (runs and absolute blocks of 3-byte blue, green, red
// pixels) into 24-bit rows, with the tolerance of the RLE8 decoding: pixels
// that land outside the picture are dropped, and pixels never written are
// black.
void decodeRle24(std::size_t width, std::size_t height, const unsigned char *p, const unsigned char *end,
                 std::vector<unsigned char> &out);
