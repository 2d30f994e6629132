// Writes COUNT sprite-like frames of WIDTH x HEIGHT three times, with the
// same indices and 256-colour palette: FOLDER/ilbm/walkN.lbm (8 planes,
// ByteRun1, as Deluxe Paint saves them), FOLDER/pbm/walkN.lbm (a byte a
// pixel, ByteRun1) and FOLDER/bmp/walkN.bmp (uncompressed 8-bit).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frame_picture.h"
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
    const std::vector<Rgb> palette = framePalette();
    for (int n = 1; n <= count; ++n) {
        const std::vector<std::uint8_t> idx = frameIndices(w, h, n);
        const std::string name = "walk" + std::to_string(n);
        LbmFile s;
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
