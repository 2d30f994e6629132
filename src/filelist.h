// The file-list conversion: the arguments after a prefix name the images.
// Everything here speaks to the user through standard output only.
#pragma once

// Converts the images named by argv[2..] from the prefix argv[1]. Returns
// the exit status: exitComplete, or exitFailed at the first name that cannot
// be loaded or written.
int convertFileList(int argc, char **argv);
