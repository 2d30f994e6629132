// Writes the fuzzer's seeds: a small valid PNG of every colour type and bit
// depth, interlaced and not, a palette picture with tRNS, and a BMP holding
// a PNG. Built with the fuzzing harness.
#include <string>

#include "png_fixture.h"
#include "seed_file.h"

namespace {

// The harness reads the length of an input as what to mend (png_fuzz.cpp):
// bytes after the end of the file bring it to the wanted remainder.
void save(const std::string &path, const Bytes &bytes, std::size_t remainder = 0)
{
    writeSeedMending(path, bytes, remainder);
}

PngFile picture(std::uint8_t type, std::uint8_t depth, bool adam7)
{
    PngFile s;
    s.width = 5;
    s.height = 4;
    s.colourType = type;
    s.depth = depth;
    s.interlace = adam7 ? 1 : 0;
    for (unsigned i = 0; i < s.width * s.height * pngChannels(type); ++i)
        s.samples.push_back(static_cast<std::uint16_t>((i * 40503u) % (1u << depth)));
    if (type == 3)
        for (unsigned i = 0; i < (1u << depth); ++i)
            s.palette.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(i * 29)});
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    const std::pair<std::uint8_t, std::vector<std::uint8_t>> allowed[] = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const auto &[type, depths] : allowed)
        for (std::uint8_t depth : depths)
            for (bool adam7 : {false, true}) {
                const std::string name = dir + "/type" + std::to_string(type) + "-" + std::to_string(depth) + (adam7 ? "-adam7" : "");
                PngFile s = picture(type, depth, adam7);
                save(name + ".png", makePng(s));
                save(name + "-mended.png", makePng(s), 1);
                s.stream = pngRows(s);
                save(name + "-rows.png", makePng(s), 2);
            }
    PngFile keyed = picture(3, 4, false);
    keyed.trns = {0, 128, 255};
    save(dir + "/palette-trns.png", makePng(keyed));

    const Bytes png = makePng(picture(2, 8, false));
    BmpFile b;
    b.width = 5;
    b.height = 4;
    b.bitCount = 0;
    b.compression = 5;
    b.data = png;
    save(dir + "/bmp-holding-png.bmp", makeBmp(b));
    return 0;
}
