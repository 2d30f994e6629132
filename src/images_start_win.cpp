// How the image library starts on Windows: its own detection, which picks the
// Windows system and opens no window; where that fails, its display-less
// system.
#include <cerrno>
#include <cstdlib>

#include "images.h"

bool startImageLibrary()
{
    if (allegro_init() == 0)
        return true;
    return install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
}
