#include "gif_lzw.h"

namespace {

constexpr unsigned tableSize = 4096;
constexpr unsigned maxCodeBits = 12;

void resetTable(GifLzw &lzw)
{
    lzw.codeBits = lzw.minimumCodeSize + 1;
    lzw.next = lzw.clear + 2;
    lzw.previous = -1;
}

// Codes grow a bit wider once the next free code no longer fits. At a code
// size of 1 (which GIF's rules do not allow, and some writers use for two
// colours) the table starts full, so the code after the first is already
// wider, as giflib's own decoder reads it; some decoders widen one code
// later, and most refuse such data.
void widen(GifLzw &lzw)
{
    if (lzw.next >= (1u << lzw.codeBits) && lzw.codeBits < maxCodeBits)
        ++lzw.codeBits;
}

// Writes the string of code (at most what is still wanted) to out, or
// only counts it when there is no out.
void emit(GifLzw &lzw, unsigned code, std::vector<std::uint8_t> *out)
{
    const unsigned len = lzw.length[code];
    if (!out) {
        lzw.left -= len < lzw.left ? len : lzw.left;
        return;
    }
    std::uint8_t *top = lzw.stack + len;
    std::uint8_t *p = top;
    for (unsigned c = code; p > lzw.stack; c = lzw.prefix[c])
        *--p = lzw.suffix[c];
    const std::uint64_t take = len < lzw.left ? len : lzw.left;
    out->insert(out->end(), lzw.stack, lzw.stack + take);
    lzw.left -= take;
}

// One code; false when it ends the data (state says how).
bool decode(GifLzw &lzw, unsigned code, std::vector<std::uint8_t> *out)
{
    if (code == lzw.clear) {
        resetTable(lzw);
        return true;
    }
    if (code == lzw.clear + 1) {
        lzw.state = LzwState::ended;
        return false;
    }
    if (lzw.previous < 0) {
        if (code >= lzw.clear) {
            lzw.state = LzwState::damaged;
            return false;
        }
        emit(lzw, code, out);
        lzw.previous = static_cast<int>(code);
        widen(lzw);
        return true;
    }
    // At a full table no code is past it: twelve bits reach 4095 at most.
    if (code > lzw.next) {
        lzw.state = LzwState::damaged;
        return false;
    }
    const unsigned previous = static_cast<unsigned>(lzw.previous);
    if (lzw.next < tableSize) {
        // A code one past the table is the previous string and its own
        // first index; either way the new entry ends in that index.
        const unsigned n = lzw.next;
        lzw.prefix[n] = static_cast<std::uint16_t>(previous);
        lzw.suffix[n] = code < n ? lzw.first[code] : lzw.first[previous];
        lzw.first[n] = lzw.first[previous];
        lzw.length[n] = static_cast<std::uint16_t>(lzw.length[previous] + 1);
        ++lzw.next;
    }
    emit(lzw, code, out);
    lzw.previous = static_cast<int>(code);
    widen(lzw);
    return true;
}

}  // namespace

void startLzw(GifLzw &lzw, unsigned minimumCodeSize, std::uint64_t pixels)
{
    lzw.minimumCodeSize = minimumCodeSize;
    lzw.clear = 1u << minimumCodeSize;
    for (unsigned i = 0; i < lzw.clear; ++i) {
        lzw.prefix[i] = 0;
        lzw.suffix[i] = static_cast<std::uint8_t>(i);
        lzw.first[i] = static_cast<std::uint8_t>(i);
        lzw.length[i] = 1;
    }
    resetTable(lzw);
    lzw.bitBuffer = 0;
    lzw.bitCount = 0;
    lzw.left = pixels;
    lzw.state = pixels == 0 ? LzwState::done : LzwState::pixels;
}

LzwState feedLzw(GifLzw &lzw, const unsigned char *data, std::size_t size, std::vector<std::uint8_t> *out)
{
    for (std::size_t i = 0; i < size && lzw.state == LzwState::pixels; ++i) {
        lzw.bitBuffer |= std::uint32_t(data[i]) << lzw.bitCount;
        lzw.bitCount += 8;
        while (lzw.bitCount >= lzw.codeBits) {
            const unsigned code = lzw.bitBuffer & ((1u << lzw.codeBits) - 1);
            lzw.bitBuffer >>= lzw.codeBits;
            lzw.bitCount -= lzw.codeBits;
            if (!decode(lzw, code, out))
                return lzw.state;
            if (lzw.left == 0) {
                lzw.state = LzwState::done;
                return lzw.state;
            }
        }
    }
    return lzw.state;
}
