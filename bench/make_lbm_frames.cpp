// Writes COUNT sprite-like frames of WIDTH x HEIGHT three times, with the
// same indices and 256-colour palette: FOLDER/ilbm/walkN.lbm (8 planes,
// ByteRun1, as Deluxe Paint saves them), FOLDER/pbm/walkN.lbm (a byte a
// pixel, ByteRun1) and FOLDER/bmp/walkN.bmp (uncompressed 8-bit).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lbm_fixture.h"

namespace {

void write(const std::string &path, const Bytes &file)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_lbm_frames FOLDER WIDTH HEIGHT COUNT\n");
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
        const std::string name = "walk" + std::to_string(n);
        LbmSpec s;
        s.width = w;
        s.height = h;
        s.compression = 1;
        s.cmap = palette;
        s.rows = ilbmRows(idx, w, h, 8);
        write(folder + "/ilbm/" + name + ".lbm", makeLbm(s));
        s.pbm = true;
        s.rows = pbmRows(idx, w, h, w + w % 2);
        write(folder + "/pbm/" + name + ".lbm", makeLbm(s));
        write(folder + "/bmp/" + name + ".bmp", bmp8(w, h, palette, idx));
    }
    return 0;
}
