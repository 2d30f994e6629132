// Writes the GIF fuzzer's seeds: a small GIF of every layout the reader
// handles and every way it refuses one, so that the fuzzer starts from each
// branch: LZW at every code size (with clear codes often, and at a full
// table none), interlace, global and local tables and none, every
// disposal, transparency, images past the canvas, tiles without delays, a
// loop without delays, a missing trailer, data cut inside an image, codes
// past the table. Built with the fuzzing harness.
#include <algorithm>
#include <functional>
#include <string>

#include "gif_fixture.h"
#include "seed_file.h"

namespace {

std::vector<Rgb> tableOf(std::size_t n, unsigned salt = 0)
{
    std::vector<Rgb> t;
    for (std::size_t i = 0; i < n; ++i)
        t.push_back({static_cast<std::uint8_t>(i * 37 + salt), static_cast<std::uint8_t>(255 - i * 11), static_cast<std::uint8_t>(i * 3 + salt)});
    return t;
}

// Indices below 2^bits with runs and repeats, so that LZW builds long strings.
std::vector<std::uint8_t> indicesOf(int width, int height, int bits, unsigned salt = 0)
{
    std::vector<std::uint8_t> v;
    const unsigned mask = (1u << bits) - 1;
    for (int i = 0; i < width * height; ++i)
        v.push_back(static_cast<std::uint8_t>(((static_cast<unsigned>(i) / 3 + salt) * 2654435761u >> 13) & mask));
    return v;
}

GifImage imageOf(int left, int top, int width, int height, int bits, unsigned salt = 0)
{
    GifImage im;
    im.left = left;
    im.top = top;
    im.width = width;
    im.height = height;
    im.indices = indicesOf(width, height, bits, salt);
    return im;
}

GifFile screenOf(int width, int height, int globalBits)
{
    GifFile s;
    s.width = width;
    s.height = height;
    if (globalBits > 0)
        s.globalTable = tableOf(std::size_t(1) << globalBits);
    return s;
}

// An animation of three frames over one another, with the given disposal
// and transparency, the middle one smaller and offset.
GifFile animationOf(int disposal, bool transparent)
{
    GifFile s = screenOf(12, 9, 3);
    s.loop = true;
    s.images = {imageOf(0, 0, 12, 9, 3), imageOf(3, 2, 5, 4, 3, 7), imageOf(1, 1, 10, 7, 3, 11)};
    for (GifImage &im : s.images) {
        im.control = true;
        im.delay = 10;
        im.disposal = disposal;
        if (transparent)
            im.transparentIndex = 2;
    }
    return s;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    std::vector<std::pair<std::string, Bytes>> seeds;
    auto add = [&](const std::string &name, const GifFile &s) { seeds.push_back({name, makeGif(s)}); };

    for (int bits = 1; bits <= 8; ++bits) {
        GifFile s = screenOf(13, 5, bits);
        s.images = {imageOf(0, 0, 13, 5, bits)};
        s.images[0].codeSize = bits;
        add("codesize" + std::to_string(bits), s);
    }
    {
        GifFile s = screenOf(40, 30, 8);
        s.images = {imageOf(0, 0, 40, 30, 8)};
        s.images[0].clearEvery = 50;
        add("clear-every-50", s);
        s.images[0] = imageOf(0, 0, 96, 64, 8);
        s.width = 96;
        s.height = 64;
        s.images[0].deferredClear = true;
        add("deferred-clear", s);
        s = screenOf(40, 30, 2);
        s.images = {imageOf(0, 0, 40, 30, 2)};
        s.images[0].deferredClear = true;
        add("deferred-clear-codesize2", s);
    }
    for (int height : {1, 2, 3, 5, 9, 17}) {
        GifFile s = screenOf(7, height, 4);
        s.images = {imageOf(0, 0, 7, height, 4)};
        s.images[0].interlaced = true;
        add("interlaced" + std::to_string(height), s);
    }
    {
        GifFile s = screenOf(8, 6, 0);
        s.images = {imageOf(0, 0, 8, 6, 2)};
        s.images[0].localTable = tableOf(4, 5);
        add("local-only", s);
        s.globalTable = tableOf(16);
        add("global-and-local", s);
        s.images[0].localTable = tableOf(3, 9);
        s.images[0].localTableBits = 1;  // a table shorter than the indices: black past it
        add("local-short", s);
        GifFile none = screenOf(8, 6, 0);
        none.images = {imageOf(0, 0, 8, 6, 3)};
        add("no-table", none);
        GifFile old = screenOf(8, 6, 2);
        old.version = "87a";
        old.images = {imageOf(0, 0, 8, 6, 2)};
        add("gif87a", old);
    }
    for (int disposal = 0; disposal <= 7; ++disposal)
        for (bool transparent : {false, true})
            add("disposal" + std::to_string(disposal) + (transparent ? "-transparent" : ""), animationOf(disposal, transparent));
    {
        GifFile s = screenOf(10, 8, 3);
        s.images = {imageOf(6, 5, 9, 7, 3), imageOf(12, 0, 3, 3, 3), imageOf(0, 20, 4, 4, 3), imageOf(65530, 65530, 8, 8, 3)};
        for (GifImage &im : s.images) {
            im.control = true;
            im.delay = 5;
            im.disposal = 2;
        }
        add("past-the-canvas", s);
        for (GifImage &im : s.images)
            im.disposal = 3;  // saved and restored though nothing of it is on the canvas
        add("past-the-canvas-previous", s);
        GifFile wide = screenOf(6, 4, 2);
        wide.images = {imageOf(0, 0, 20, 9, 2)};
        add("larger-than-canvas", wide);
    }
    {
        // A high-colour still: tiles with tables of their own, no delays.
        GifFile s = screenOf(16, 8, 0);
        for (int t = 0; t < 4; ++t) {
            GifImage im = imageOf(4 * t, t % 2 * 4, 4, 4, 4, static_cast<unsigned>(t));
            im.localTable = tableOf(16, static_cast<unsigned>(40 * t));
            s.images.push_back(im);
        }
        add("tiles", s);
        s.images[1].control = true;  // a control block without a delay
        s.images[3].control = true;
        s.images[3].delay = 20;
        add("tiles-then-delay", s);
        GifFile loop = screenOf(6, 6, 2);
        loop.loop = true;
        loop.images = {imageOf(0, 0, 6, 6, 2), imageOf(1, 1, 4, 4, 2, 3), imageOf(2, 2, 2, 2, 2, 5)};
        add("loop-no-delays", loop);
        Bytes animexts = makeGif(loop);
        const std::string netscape = "NETSCAPE2.0";
        for (std::size_t at = 0; at + netscape.size() <= animexts.size(); ++at)
            if (std::string(animexts.begin() + static_cast<long>(at), animexts.begin() + static_cast<long>(at + netscape.size())) == netscape) {
                const std::string other = "ANIMEXTS1.0";
                std::copy(other.begin(), other.end(), animexts.begin() + static_cast<long>(at));
                break;
            }
        seeds.push_back({"loop-animexts", animexts});
    }
    {
        GifFile s = animationOf(1, true);
        s.trailer = false;
        add("no-trailer", s);
        s.beforeTrailer = {0x21, 0xFE, 0x05, 'h', 'e', 'l', 'l', 'o', 0x00,                      // a comment
                           0x21, 0x01, 0x0C, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 0x02, 'a', 'b', 0x00,  // plain text
                           0x21, 0xFF, 0x0B, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P', 0x00};
        s.trailer = true;
        add("extensions-after", s);
        s.beforeTrailer = {0x21, 0xFE, 0x20, 'c', 'u', 't'};
        s.trailer = false;
        add("extension-cut", s);
        Bytes cut = makeGif(animationOf(0, false));
        cut.resize(cut.size() - 30);
        seeds.push_back({"cut-in-image", cut});
        Bytes header = makeGif(animationOf(0, false));
        header.resize(13 + 24 + 19 + 8 + 5);  // inside the first image descriptor
        seeds.push_back({"cut-in-descriptor", header});
    }
    {
        auto damaged = [&](const std::string &name, const Bytes &data, int codeSize) {
            GifFile s = screenOf(4, 2, 2);
            GifImage im = imageOf(0, 0, 4, 2, 2);
            im.data = data;
            im.codeSize = codeSize;
            s.images = {im};
            add(name, s);
        };
        damaged("code-past-table", gifCodes({4, 0, 7, 5}, 2), 2);
        damaged("no-clear-first", gifCodes({0, 1, 2, 3, 0, 1, 2, 3, 5}, 2), 2);
        damaged("end-too-early", gifCodes({4, 0, 1, 5}, 2), 2);
        damaged("no-end-code", gifCodes({4, 0, 1, 2, 3, 0, 1, 2, 3}, 2), 2);
        damaged("clear-then-end", gifCodes({4, 5}, 2), 2);
        damaged("only-clear-codes", gifCodes(std::vector<int>(300, 4), 2), 2);
        damaged("codes-past-need", gifCodes({4, 0, 1, 2, 3, 6, 6, 6, 6, 5}, 2), 2);
        damaged("code-size-9", gifLzw(indicesOf(4, 2, 2), 2), 9);
        GifFile s = screenOf(4, 4, 2);
        s.images = {imageOf(0, 0, 4, 4, 2)};
        s.images[0].data = {0x00};  // no data at all, only the terminator
        add("empty-data", s);
        GifFile empty = screenOf(4, 4, 2);
        for (int i = 0; i < 20; ++i) {
            GifImage im = imageOf(i % 4, i / 4 % 4, 0, 0, 2);
            im.control = true;
            im.disposal = i % 4;
            im.delay = i % 3 == 0 ? 1 : 0;
            empty.images.push_back(im);
        }
        add("empty-images", empty);
        // More frames of a large screen than one file may give: refused before any is built.
        GifFile many = screenOf(65535, 1024, 1);
        for (int i = 0; i < 17; ++i) {
            GifImage im = imageOf(i, 0, 0, 0, 1);
            im.control = true;
            im.delay = 1;
            many.images.push_back(im);
        }
        add("too-many-frame-pixels", many);
        GifFile noImage = screenOf(4, 4, 2);
        add("no-image", noImage);
        GifFile zero = screenOf(0, 0, 2);
        zero.images = {imageOf(0, 0, 2, 2, 2)};
        add("zero-screen", zero);
        GifFile tall = screenOf(1, 300, 1);
        tall.images = {imageOf(0, 0, 1, 300, 1)};
        tall.images[0].interlaced = true;
        add("tall", tall);
    }
    {
        // The harness stops an input of 5n bytes after its first frame
        // (gif_fuzz.cpp): an animation brought to that length after its trailer.
        Bytes stopped = makeGif(animationOf(3, true));
        while (stopped.size() % 5 != 0)
            stopped.push_back(0);
        seeds.push_back({"stopped-early", stopped});
    }
    for (auto &[name, bytes] : seeds)
        writeSeed(dir + "/" + name + ".gif", bytes);
    return 0;
}
