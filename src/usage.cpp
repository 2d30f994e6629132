/*
 * Answers a command line that asks for text instead of a conversion. The two texts are constants
 * fixed at compile time; the lone argument is compared with the known request words, and a match
 * streams one text to standard output. The boolean result tells the caller whether the request was
 * dealt with, and on false nothing has been printed.
 */
#include "usage.h"

#include <cstring>
#include <iostream>

#include "exit_status.h"

#ifndef SPRITECONV_VERSION
#error "SPRITECONV_VERSION must carry the project's version"
#endif

namespace {

// Adjacent literals join into one string, so each line needs its own \n or it runs into the next.
// The option words here are matched separately by the functions below, so change both together.
const char usage[] =
    "Usage: spriteconv\n"
    "       spriteconv PREFIX [NAME...]\n"
    "       spriteconv FILE...\n"
    "       spriteconv --help | -h | --version\n"
    "\n"
    "Re-saves bitmap images (BMP, TGA, PCX, PNG, LBM, GIF) as uncompressed 24-bit\n"
    "BMP files in a folder \"temp\", made when missing; nothing is written anywhere\n"
    "else. Transparent pixels come out as magenta (255, 0, 255), the image\n"
    "library's mask colour.\n"
    "\n"
    "With no arguments, asks for a base name and a first number N, then converts\n"
    "BASE<N>.bmp (or BASE0<N>.bmp) to temp/BASE_dec<N>.bmp for N, N+1, ... until\n"
    "a frame is missing, asking before it replaces an output that loads.\n"
    "\n"
    "With arguments, converts each NAME, read from PREFIX + NAME (or PREFIX +\n"
    "NAME + \".bmp\"), to temp/NAME.bmp under the current directory, replacing\n"
    "existing outputs, and stops at the first NAME that cannot be loaded or\n"
    "written. A GIF animation of K frames gives temp/NAME_dec1.bmp ...\n"
    "temp/NAME_decK.bmp instead. A PREFIX alone converts nothing.\n"
    "\n"
    "When the first argument is an existing .bmp, .tga, .pcx, .png, .lbm, .ilbm,\n"
    ".iff or .gif file (in any case), as when files are dropped on the program,\n"
    "every argument is a FILE: each, in order, is written to the folder temp beside\n"
    "it, named as above after its own name (frames/walk1.png gives\n"
    "frames/temp/walk1.png.bmp), and the run stops at the first FILE that cannot be\n"
    "loaded or written. A folder, or a name that does not exist, is a PREFIX. On\n"
    "Windows, a window opened for the run alone (a drop, a double click) waits for\n"
    "a key at the end.\n"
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

// Joined at compile time, so SPRITECONV_VERSION must expand to a quoted string literal; a bare
// number would not compile.
const char version[] = "spriteconv " SPRITECONV_VERSION "\n";

// Whole-word, case-sensitive match: "-H" or "--helpme" is not a request for help.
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
    // argc counts the program name, so 2 means exactly one argument. "spriteconv --help x" has
    // argc 3 and returns false here, and with no arguments argv[1] is never read.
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
