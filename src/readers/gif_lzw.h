// The LZW decoder of GIF image data, fed one sub-block at a time as giflib
// hands them over. giflib's own decoder takes codes past its table as
// pixels of its own making; a careful viewer stops there, and so do we,
// since such a picture is not what its maker saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class LzwState {
    pixels,   // wants more data
    done,     // every pixel asked for is out
    ended,    // the end code before the last pixel
    damaged,  // a code past the table, or no literal after a clear code
};

struct GifLzw {
    unsigned minimumCodeSize = 0;
    unsigned clear = 0, codeBits = 0;
    unsigned next = 0;  // the table's next free code
    int previous = -1;  // the last code read since a clear, -1 for none
    std::uint32_t bitBuffer = 0;
    unsigned bitCount = 0;
    std::uint16_t prefix[4096];
    std::uint8_t suffix[4096];
    std::uint8_t first[4096];  // the first index of each code's string
    std::uint16_t length[4096];
    std::uint8_t stack[4096];
    std::uint64_t left = 0;  // indices still wanted
    LzwState state = LzwState::pixels;
};

// True for the code sizes GIF data may start with: 1 to 8 bits.
inline bool lzwCodeSizeRead(unsigned minimumCodeSize) { return minimumCodeSize >= 1 && minimumCodeSize <= 8; }

// Starts an image of `pixels` indices at minimumCodeSize (lzwCodeSizeRead).
void startLzw(GifLzw &lzw, unsigned minimumCodeSize, std::uint64_t pixels);

// Decodes one sub-block, appending every index it gives to out (at most
// the pixels still wanted), or only counting them when out is null: a file
// is checked whole before its frames are drawn. Returns the state after it.
LzwState feedLzw(GifLzw &lzw, const unsigned char *data, std::size_t size, std::vector<std::uint8_t> *out);
