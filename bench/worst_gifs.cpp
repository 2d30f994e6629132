// Writes into FOLDER the costliest GIFs we know of: the largest screens in
// both colour paths, with the saved canvas that restoring the previous one
// needs, the largest file, the largest decode refused before its data, a
// million empty images, and a file of nothing but clear codes.
// bench/peak_memory loads each one and reports the peak memory and time.
// Usage: worst_gifs FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "gif_fixture.h"

namespace {

const int side = 8192;  // side x side: the readers' largest picture
const std::size_t largestFile = 5 * 64ull * 1024 * 1024 + (1u << 20);

void write(const std::string &path, const Bytes &file)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
}

std::string dims(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

GifImage whole(int w, int h, std::uint8_t index, bool ownTable, int disposal)
{
    GifImage i;
    i.width = w;
    i.height = h;
    i.indices.assign(std::size_t(w) * std::size_t(h), index);
    if (ownTable)
        for (int c = 0; c < 256; ++c)
            i.localTable.push_back(
                {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c), static_cast<std::uint8_t>(c * 3)});
    i.control = true;
    i.delay = 10;
    i.disposal = disposal;
    return i;
}

GifFile screen(int w, int h)
{
    GifFile g;
    g.width = w;
    g.height = h;
    for (int c = 0; c < 256; ++c)
        g.globalTable.push_back(
            {static_cast<std::uint8_t>(c * 5), static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c)});
    return g;
}

// Two frames, the first restored after it: the canvas, its saved part and
// the library's pictures at once.
GifFile restoring(int w, int h, bool ownTables)
{
    GifFile g = screen(w, h);
    g.images = {whole(w, h, 7, ownTables, 3), whole(w, h, 9, ownTables, 1)};
    return g;
}

// The file grown to the largest size read by a comment before its images.
Bytes largest(Bytes gif)
{
    const std::size_t at = 13 + 3 * 256, room = largestFile - gif.size() - 16;
    Bytes comment{0x21, 0xFE};
    const Bytes blocks = gifSubBlocks(Bytes(room - room / 256 - 4, 'x'));
    comment.insert(comment.end(), blocks.begin(), blocks.end());
    gif.insert(gif.begin() + static_cast<std::ptrdiff_t>(at), comment.begin(), comment.end());
    return gif;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: worst_gifs FOLDER\n");
        return 2;
    }
    const std::string f = std::string(argv[1]) + "/";
    GifFile one = screen(side, side);
    one.images = {whole(side, side, 5, false, 1)};
    write(f + "gif-" + dims(side, side) + "-one-table.gif", makeGif(one));
    write(f + "gif-" + dims(side, side) + "-one-table-previous.gif", makeGif(restoring(side, side, false)));
    write(f + "gif-" + dims(side, side) + "-own-tables-previous.gif", makeGif(restoring(side, side, true)));
    write(f + "gif-" + dims(side, side) + "-own-tables-previous-largest-file.gif",
          largest(makeGif(restoring(side, side, true))));
    write(f + "gif-" + dims(1024, 65535) + "-own-tables-previous.gif", makeGif(restoring(1024, 65535, true)));

    // Refused before a pixel is decoded: an image of 65535 x 65535.
    GifFile huge = screen(side, side);
    GifImage h = whole(1, 1, 0, false, 0);
    h.width = h.height = 65535;
    h.codeSize = 8;
    h.data = gifCodes({256, 257}, 8);
    huge.images = {h};
    write(f + "gif-" + dims(65535, 65535) + "-image-refused.gif", makeGif(huge));

    // A million empty images, tiles of one still.
    GifFile empty = screen(64, 64);
    empty.images = {whole(64, 64, 1, false, 0)};
    empty.images[0].control = false;
    GifImage none;
    none.codeSize = 8;
    none.data = gifCodes({256, 257}, 8);
    empty.images.resize(1000001, none);
    write(f + "gif-" + dims(64, 64) + "-million-empty-images.gif", makeGif(empty));

    // Nothing but clear codes, to the largest file: 8 clear codes at 9 bits
    // are 9 bytes.
    GifFile clears = screen(side, side);
    GifImage c = whole(1, 1, 0, false, 0);
    c.width = c.height = side;
    c.codeSize = 8;
    const Bytes nine = gifCodes(std::vector<int>(8, 256), 8);
    Bytes raw;
    const Bytes pattern(nine.begin() + 1, nine.begin() + 10);
    while (raw.size() + 9 < largestFile - largestFile / 256 - 4096)
        raw.insert(raw.end(), pattern.begin(), pattern.end());
    c.data = gifSubBlocks(raw);
    clears.images = {c};
    write(f + "gif-" + dims(side, side) + "-clear-codes-largest-file-refused.gif", makeGif(clears));
    return 0;
}
