// Files named whole on the command line, as a drop of files on the program
// or `spriteconv walk1.bmp` gives them: each file is written into a folder
// "temp" beside it, the way the list mode writes into the current one.
// Everything here speaks to the user through standard output only.
#pragma once

// True when argv[1] is an existing regular file whose extension is one the
// tool reads (.bmp, .tga, .pcx, .png, .lbm, .ilbm, .iff, .gif, in any case).
// A folder, a name that does not exist and any other name stay a prefix.
bool namesFilesWhole(int argc, char **argv);

// Converts each of argv[1..], in order, into <its folder>/temp/<its last
// name>.bmp (<its last name>_decK.bmp for the frames of an animation).
// Returns the exit status: exitComplete, or exitFailed at the first file
// that cannot be loaded or written.
int convertNamedFiles(int argc, char **argv);
