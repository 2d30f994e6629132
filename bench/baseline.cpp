// The floor spriteconv is measured against: only the library calls a frame
// needs (load, save, release), at the same colour depth, with the same
// display-less driver and the PNG add-on registered. Usage:
//   baseline BASE FIRST     writes temp/BASE_decN.bmp for BASE N .bmp until a frame is missing
//   baseline -l NAME...     writes temp/NAME.bmp for each NAME, as a list does
#include <allegro.h>
#include <loadpng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool convert(const std::string &from, const std::string &to, RGB *palette)
{
    BITMAP *b = load_bitmap(from.c_str(), palette);
    if (!b)
        return false;
    save_bitmap(to.c_str(), b, palette);
    destroy_bitmap(b);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 2;
    register_png_file_type();
    _png_screen_gamma = 0.0;
    set_color_depth(16);
    PALETTE palette;
    get_palette(palette);
    if (std::strcmp(argv[1], "-l") == 0) {
        for (int i = 2; i < argc; ++i)
            if (!convert(argv[i], std::string("temp/") + argv[i] + ".bmp", palette))
                return 1;
        return 0;
    }
    if (argc != 3)
        return 2;
    const std::string base = argv[1];
    for (long n = std::atol(argv[2]);; ++n) {
        const std::string number = std::to_string(n);
        if (!convert(base + number + ".bmp", "temp/" + base + "_dec" + number + ".bmp", palette))
            break;
    }
    return 0;
}
END_OF_MAIN()
