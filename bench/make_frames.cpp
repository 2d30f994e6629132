// Writes COUNT sprite-like frames of WIDTH x HEIGHT into FOLDER as
// walk1.EXT, walk2.EXT, ...: flat areas with some detail, moving a little
// from frame to frame. FORMAT (default bmp) is one of
//   bmp      RLE8 BMP with a 40-byte header (walkN.bmp)
//   tga      32-bit RLE TGA, packets within rows, 8 alpha bits (walkN.tga)
//   png8     8-bit palette PNG (walkN.png)
//   pngrgba  8-bit RGBA PNG (walkN.png)
//   pcx8     8-bit RLE PCX with its 256-colour palette (walkN.pcx)
//   pcx24    24-bit RLE PCX in three planes (walkN.pcx)
//   pngclear RGBA PNG whose background (sky, ground, wall) is clear: alpha 0,
//            colour 0, as sprite editors export it; the sprite opaque
//   tgaclear 32-bit RLE TGA, the same clear background
// Every other alpha is full: those frames are opaque. pngclear-masked and
// tgaclear-masked are the same frames opaque, with the mask colour (255, 0,
// 255) where the others are clear: what spriteconv must make of them, as
// the library's own load and save makes it of these.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bmp_fixture.h"
#include "frame_picture.h"
#include "other_fixture.h"
#include "png_fixture.h"

namespace {

struct Rgba {
    Rgb c;
    std::uint8_t a;
    bool operator==(const Rgba &o) const { return c == o.c && a == o.a; }
};

// The frame's pixels: opaque everywhere, or with the background clear, or
// with the mask colour where the background would be clear.
enum class Background { opaque, clear, masked };

std::vector<Rgba> framePixels(const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &idx, Background bg)
{
    std::vector<Rgba> out;
    for (std::uint8_t i : idx) {
        const bool behind = i < 16;  // sky, ground and wall
        if (bg == Background::clear && behind)
            out.push_back({{0, 0, 0}, 0});
        else if (bg == Background::masked && behind)
            out.push_back({{255, 0, 255}, 255});
        else
            out.push_back({palette[i], 255});
    }
    return out;
}

// TGA RLE of 4-byte pixels (blue, green, red, alpha), bottom row first, a
// run packet for two equal pixels or more, packets never crossing a row end.
Bytes tgaRle32(int w, int h, const std::vector<Rgba> &pixels)
{
    Bytes d;
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * w + x)]; };
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w;) {
            int run = 1;
            while (x + run < w && run < 128 && at(x + run, y) == at(x, y))
                ++run;
            if (run > 1) {
                const Rgba p = at(x, y);
                d.insert(d.end(), {static_cast<std::uint8_t>(0x80 | (run - 1)), p.c.b, p.c.g, p.c.r, p.a});
                x += run;
                continue;
            }
            int raw = 1;
            while (x + raw < w && raw < 128 && !(x + raw + 1 < w && at(x + raw + 1, y) == at(x + raw, y)))
                ++raw;
            d.push_back(static_cast<std::uint8_t>(raw - 1));
            for (int i = 0; i < raw; ++i) {
                const Rgba p = at(x + i, y);
                d.insert(d.end(), {p.c.b, p.c.g, p.c.r, p.a});
            }
            x += raw;
        }
    return d;
}

Bytes frame(const std::string &format, int w, int h, const std::vector<Rgb> &palette, int n, std::string &ext)
{
    const std::vector<std::uint8_t> idx = frameIndices(w, h, n);
    ext = format == "bmp" ? "bmp" : format.compare(0, 3, "tga") == 0 ? "tga" : format.compare(0, 3, "png") == 0 ? "png" : "pcx";
    if (format == "bmp")
        return bmpRle8(w, h, palette, idx);
    if (format == "pcx8")
        return makePcx8(w, h, palette, idx);
    if (format == "pcx24")
        return makePcx24(w, h, colours(palette, idx));
    const Background bg = format == "tgaclear" || format == "pngclear"                 ? Background::clear
                          : format == "tgaclear-masked" || format == "pngclear-masked" ? Background::masked
                                                                                       : Background::opaque;
    const std::vector<Rgba> pixels = framePixels(palette, idx, bg);
    if (format == "tga" || (bg != Background::opaque && ext == "tga")) {
        TgaFile t;
        t.imageType = 10;
        t.width = static_cast<std::uint16_t>(w);
        t.height = static_cast<std::uint16_t>(h);
        t.bits = 32;
        t.descriptor = 8;
        t.data = tgaRle32(w, h, pixels);
        return makeTga(t);
    }
    PngFile p;
    p.width = static_cast<std::uint32_t>(w);
    p.height = static_cast<std::uint32_t>(h);
    if (format == "png8") {
        p.colourType = 3;
        p.palette = palette;
        p.samples.assign(idx.begin(), idx.end());
    } else if (format == "pngrgba" || (bg != Background::opaque && ext == "png")) {
        p.colourType = 6;
        for (const Rgba &c : pixels)
            p.samples.insert(p.samples.end(), {c.c.r, c.c.g, c.c.b, c.a});
    } else {
        return {};
    }
    return makePng(p);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: make_frames FOLDER WIDTH HEIGHT COUNT "
                             "[bmp|tga|png8|pngrgba|pcx8|pcx24|pngclear|tgaclear][-masked]\n");
        return 2;
    }
    const std::string folder = argv[1], format = argc == 6 ? argv[5] : "bmp";
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]), count = std::atoi(argv[4]);
    const std::vector<Rgb> palette = framePalette();
    for (int n = 1; n <= count; ++n) {
        std::string ext;
        const Bytes file = frame(format, w, h, palette, n, ext);
        if (file.empty()) {
            std::fprintf(stderr, "make_frames: no format %s\n", format.c_str());
            return 2;
        }
        std::ofstream(folder + "/walk" + std::to_string(n) + "." + ext, std::ios::binary)
            .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    return 0;
}
