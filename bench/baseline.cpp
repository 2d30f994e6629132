// The floor spriteconv is measured against: only the library calls a frame
// needs (load, save, release), at the same colour depth, with the same
// display-less driver. Usage: baseline BASE FIRST; writes temp/BASE_decN.bmp
// for BASE N .bmp until a frame is missing.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3 || install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 2;
    set_color_depth(16);
    PALETTE palette;
    get_palette(palette);
    const std::string base = argv[1];
    for (long n = std::atol(argv[2]);; ++n) {
        const std::string number = std::to_string(n);
        BITMAP *b = load_bitmap((base + number + ".bmp").c_str(), palette);
        if (!b)
            break;
        save_bitmap(("temp/" + base + "_dec" + number + ".bmp").c_str(), b, palette);
        destroy_bitmap(b);
    }
    return 0;
}
END_OF_MAIN()
