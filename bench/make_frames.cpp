// Writes COUNT sprite-like RLE8 frames of WIDTH x HEIGHT into FOLDER as
// walk1.bmp, walk2.bmp, ...: flat areas with some detail, moving a little
// from frame to frame, with 40-byte headers.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bmp_fixture.h"

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_frames FOLDER WIDTH HEIGHT COUNT\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]), count = std::atoi(argv[4]);
    std::vector<Rgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91), static_cast<std::uint8_t>(i * 13)});
    for (int n = 1; n <= count; ++n) {
        std::vector<std::uint8_t> idx(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int dx = x - w / 2 - n % 16, dy = y - h / 2;
                std::uint8_t c = static_cast<std::uint8_t>(y < h / 5 ? 1 : y > h * 4 / 5 ? 2 : 3);  // sky, ground, wall
                if (dx * dx + dy * dy < (w * h) / 16)
                    c = static_cast<std::uint8_t>(16 + ((x / 3 + y / 2 + n) % 48));  // the sprite, detailed
                idx[static_cast<size_t>(y * w + x)] = c;
            }
        const Bytes file = bmpRle8(w, h, palette, idx);
        std::ofstream(folder + "/walk" + std::to_string(n) + ".bmp", std::ios::binary)
            .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    return 0;
}
