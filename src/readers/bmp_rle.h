// The walk through a BMP RLE stream (RLE8, RLE4 and RLE24 alike), with the
// one set of rules for damaged streams that every decoder here keeps: the
// walk stops at end of bitmap, at the end of the data, at a piece the data
// ends inside, and once the position is past the last row; a delta may move
// the position past the row end or the last row. Cutting what lands past the
// row end is the caller's part.
#pragma once

#include <algorithm>
#include <cstddef>

// Calls piece(x, y, n, data, held, run) for each run or absolute block, at
// its position (x may be past the row end, y is always inside the picture):
//   - a run: n pixels, all the value at data (runValueBytes bytes);
//   - a block: n pixels stored from data, of which only the first `held`
//     bytes are in the file when it ends inside the block.
// blockBytes(n) is the size of a block of n pixels before its padding to an
// even number of bytes.
template <class BlockBytes, class Piece>
void walkRle(const unsigned char *p, const unsigned char *end, std::size_t height, std::size_t runValueBytes,
             BlockBytes blockBytes, Piece piece)
{
    std::size_t x = 0, y = 0;
    while (end - p >= 2 && y < height) {
        const unsigned count = p[0], value = p[1];
        if (count > 0) {
            if (static_cast<std::size_t>(end - p) < 1 + runValueBytes)
                break;
            piece(x, y, std::size_t(count), p + 1, runValueBytes, true);
            x += count;
            p += 1 + runValueBytes;
            continue;
        }
        p += 2;
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (end - p < 2)
                break;
            x += p[0];
            y += p[1];
            p += 2;
        } else {
            const std::size_t bytes = blockBytes(value);
            const std::size_t padded = (bytes + 1) & ~std::size_t(1);
            const std::size_t left = static_cast<std::size_t>(end - p);
            piece(x, y, std::size_t(value), p, std::min(bytes, left), false);
            if (left < padded)
                break;
            x += value;
            p += padded;
        }
    }
}
