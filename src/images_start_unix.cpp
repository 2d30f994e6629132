// How the image library starts on Linux and every other Unix: with its
// display-less system, directly. The tool opens no window, plays no sound and
// reads no mouse, but the library's own detection would first connect to the
// X server that DISPLAY names: several times the cost of a whole small run
// with a working server, and a wait without end on one that accepts and never
// answers (a hung server, a stale forwarded display).
#include <cerrno>
#include <cstdlib>

#include "images.h"

bool startImageLibrary() { return install_allegro(SYSTEM_NONE, &errno, atexit) == 0; }
