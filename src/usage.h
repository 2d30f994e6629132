// The two requests a user may make instead of a conversion: the usage text
// and the version. Either is answered on standard output before anything
// else happens (no library start-up, no "temp"), so asking costs nothing.
#pragma once

// True when the one and only argument is "--help", "-h" (on Windows also
// "/?") or "--version"; the answer has then been printed. Any other argument
// list is a conversion (a single argument is a file named whole, or a prefix
// with no names, which converts nothing).
bool answeredRequest(int argc, char **argv);
