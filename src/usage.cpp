#include "usage.h"

#include <cstring>
#include <iostream>

#include "exit_status.h"

#ifndef SPRITECONV_VERSION
#error "SPRITECONV_VERSION must carry the project's version"
#endif

namespace {

const char usage[] =
    "Usage: spriteconv\n"
    "       spriteconv PREFIX [NAME...]\n"
    "       spriteconv --help | -h | --version\n"
    "\n"
    "Re-saves bitmap images (BMP, TGA, PCX, PNG, LBM, GIF) as uncompressed 24-bit\n"
    "BMP files in the folder \"temp\" under the current directory, made when\n"
    "missing; nothing is written anywhere else. Transparent pixels come out as\n"
    "magenta (255, 0, 255), the image library's mask colour.\n"
    "\n"
    "With no arguments, asks for a base name and a first number N, then converts\n"
    "BASE<N>.bmp (or BASE0<N>.bmp) to temp/BASE_dec<N>.bmp for N, N+1, ... until\n"
    "a frame is missing, asking before it replaces an output that loads.\n"
    "\n"
    "With arguments, converts each NAME, read from PREFIX + NAME (or PREFIX +\n"
    "NAME + \".bmp\"), to temp/NAME.bmp, replacing existing outputs, and stops at\n"
    "the first NAME that cannot be loaded or written. A GIF animation of K frames\n"
    "gives temp/NAME_dec1.bmp ... temp/NAME_decK.bmp instead.\n"
    "\n"
    "Exit status: 0 when the run is complete (a sequence ends at its first missing\n"
    "frame); 1 when the image library cannot be started; 255 (-1 on Windows) when\n"
    "an image cannot be loaded or written, an overwrite is refused, or anything\n"
    "else fails.\n"
    "\n"
    "Manual: man spriteconv once installed, man ./man/spriteconv.1 in the source\n"
    "folder (man is in the package man-db), spriteconv.txt in the Windows zip.\n";

// The text spells the statuses out for its readers; a status changed in
// exit_status.h must change the text too.
static_assert(exitComplete == 0 && exitNoLibrary == 1 && (exitFailed & 0xff) == 255 && exitFailed == -1,
              "the usage text's \"Exit status\" paragraph names other numbers");

const char version[] = "spriteconv " SPRITECONV_VERSION "\n";

bool asksForHelp(const char *word)
{
#ifdef _WIN32
    // cmd.exe's own commands answer "/?", so that is where Windows users look.
    if (std::strcmp(word, "/?") == 0)
        return true;
#endif
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

} // namespace

bool answeredRequest(int argc, char **argv)
{
    if (argc != 2)
        return false;
    const char *request = argv[1];
    if (asksForHelp(request))
        std::cout << usage;
    else if (std::strcmp(request, "--version") == 0)
        std::cout << version;
    else
        return false;
    return true;
}
