// Writes the TGA fuzzer's seeds: a small TGA of every layout the reader
// handles, so that the fuzzer starts from each branch: colour-mapped with
// every entry size read and a first index above 0, true colour at 15, 16,
// 24 and 32 bits, grey at 8 bits, grey and alpha, 1-bit grey, each plain and
// RLE (packets crossing row ends, and runs past the picture), in all four
// orientations, with alpha declared or not, clear or soft, and with a
// version 2 extension area of each attributes type; and files cut short.
// Built with the fuzzing harness.
#include <algorithm>
#include <string>

#include "other_fixture.h"
#include "seed_file.h"

namespace {

// width x height pixels of bytes each, varied, with a run of equal ones.
Bytes pixelsOf(int width, int height, unsigned bytes, unsigned salt)
{
    Bytes d;
    for (int i = 0; i < width * height; ++i)
        for (unsigned b = 0; b < bytes; ++b)
            d.push_back(static_cast<std::uint8_t>(i < 3 ? 0x40 + b : (i * 37 + b * 91 + salt) & 0xFF));
    return d;
}

// The same pixels as RLE packets: a run for the first three, then raw
// packets of at most five pixels, which cross row ends.
Bytes rleOf(const Bytes &pixels, unsigned bytes)
{
    Bytes d;
    const std::size_t n = pixels.size() / bytes;
    std::size_t i = 0;
    if (n >= 3) {
        d.push_back(0x82);
        d.insert(d.end(), pixels.begin(), pixels.begin() + bytes);
        i = 3;
    }
    while (i < n) {
        const std::size_t count = std::min<std::size_t>(5, n - i);
        d.push_back(static_cast<std::uint8_t>(count - 1));
        d.insert(d.end(), pixels.begin() + static_cast<long>(i * bytes), pixels.begin() + static_cast<long>((i + count) * bytes));
        i += count;
    }
    return d;
}

const int w = 5, h = 3;

// A true-colour picture of w x h pixels.
TgaFile trueColour(unsigned bits, std::uint8_t descriptor, unsigned salt)
{
    TgaFile s;
    s.imageType = 2;
    s.width = w;
    s.height = h;
    s.bits = static_cast<std::uint8_t>(bits);
    s.descriptor = descriptor;
    s.data = pixelsOf(w, h, bits == 15 ? 2 : bits / 8, salt);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    int n = 0;
    auto save = [&](const TgaFile &s) { writeSeed(dir + "/seed" + std::to_string(++n) + ".tga", makeTga(s)); };
    auto put = [&](const TgaFile &s) {
        save(s);
        TgaFile rle = s;
        if (s.bits == 1)
            return;
        rle.imageType = static_cast<std::uint8_t>(s.imageType | 8);
        const unsigned bytes = s.bits == 15 ? 2u : s.bits / 8u;
        rle.data = rleOf(s.data, bytes);
        save(rle);
    };
    for (const std::uint8_t orientation : {0x00, 0x10, 0x20, 0x30}) {
        for (const unsigned bits : {15u, 16u, 24u, 32u})
            put(trueColour(bits, static_cast<std::uint8_t>(orientation | (bits == 32 ? 8 : bits == 16 ? 1 : 0)), bits));
        TgaFile mapped;
        mapped.imageType = 1;
        mapped.mapType = 1;
        mapped.mapFirst = 2;
        mapped.mapLength = 6;
        mapped.width = w;
        mapped.height = h;
        mapped.bits = 8;
        mapped.descriptor = orientation;
        mapped.data = pixelsOf(w, h, 1, 3);
        for (std::uint8_t &b : mapped.data)
            b = static_cast<std::uint8_t>(b % 9);
        for (const unsigned entry : {8u, 15u, 16u, 24u, 32u}) {
            mapped.mapEntryBits = static_cast<std::uint8_t>(entry);
            mapped.map = pixelsOf(6, 1, entry == 15 ? 2 : entry / 8, entry);
            put(mapped);
        }
        TgaFile grey;
        grey.imageType = 3;
        grey.width = w;
        grey.height = h;
        grey.bits = 8;
        grey.descriptor = orientation;
        grey.data = pixelsOf(w, h, 1, 7);
        put(grey);
        grey.bits = 16;
        grey.descriptor = static_cast<std::uint8_t>(orientation | 8);
        grey.data = pixelsOf(w, h, 2, 9);
        put(grey);
        grey.bits = 1;
        grey.descriptor = orientation;
        grey.data = pixelsOf(1, h, 1, 11);
        put(grey);
    }
    // Alpha at 32 bits: clear everywhere, a soft shadow, with an extension
    // area of each attributes type; a true-colour picture with a map beside it.
    for (const int attributes : {-1, 0, 2, 3, 4}) {
        for (const unsigned alpha : {0u, 0x40u}) {
            TgaFile s = trueColour(32, 8, alpha);
            for (std::size_t i = 3; i < s.data.size(); i += 4)
                s.data[i] = static_cast<std::uint8_t>(alpha);
            s.attributesType = attributes;
            put(s);
        }
    }
    TgaFile beside = trueColour(24, 0, 5);
    beside.mapType = 1;
    beside.mapLength = 300;
    beside.mapEntryBits = 24;
    beside.map = Bytes(900, 7);
    beside.id = "seed";
    put(beside);
    // Runs past the picture, and data cut short inside a pixel.
    TgaFile past;
    past.imageType = 10;
    past.width = w;
    past.height = h;
    past.bits = 24;
    past.data = {0xFF, 1, 2, 3};
    save(past);
    past.descriptor = 0x10;
    past.data = {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    save(past);
    return 0;
}
