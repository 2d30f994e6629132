// Writes COUNT sprite-like frames of WIDTH x HEIGHT twice, with the same
// indices and 256-colour palette: FOLDER/gif/walk.gif, one animation of a
// whole-screen image a frame (a delay each, kept, looping: as sprite editors
// export a walk cycle), and FOLDER/png/walkN.png, palette PNGs. With
// "clear" after COUNT, the sky (index 1) is transparent in both: the GIF's
// transparent index, each PNG's tRNS.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frame_picture.h"
#include "gif_fixture.h"
#include "png_fixture.h"

namespace {

void write(const std::string &path, const Bytes &file)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && !(argc == 6 && std::string(argv[5]) == "clear")) {
        std::fprintf(stderr, "usage: make_gif_frames FOLDER WIDTH HEIGHT COUNT [clear]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]), count = std::atoi(argv[4]);
    GifFile gif;
    gif.width = w;
    gif.height = h;
    gif.globalTable = framePalette();
    gif.loop = true;
    for (int n = 1; n <= count; ++n) {
        const std::vector<std::uint8_t> idx = frameIndices(w, h, n);
        GifImage image;
        image.width = w;
        image.height = h;
        image.indices = idx;
        image.control = true;
        image.delay = 8;
        image.disposal = 1;
        const bool clear = argc == 6;
        if (clear) {
            // Each frame drawn afresh over a clear screen, as sprites are.
            image.disposal = 2;
            image.transparentIndex = 1;
        }
        gif.images.push_back(image);
        PngFile png;
        png.width = static_cast<std::uint32_t>(w);
        png.height = static_cast<std::uint32_t>(h);
        png.colourType = 3;
        png.palette = gif.globalTable;
        png.samples.assign(idx.begin(), idx.end());
        if (clear)
            png.trns = {255, 0};
        write(folder + "/png/walk" + std::to_string(n) + ".png", makePng(png));
    }
    write(folder + "/gif/walk.gif", makeGif(gif));
    return 0;
}
