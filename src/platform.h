// What the converter needs from the operating system: the "temp" folder,
// whole-file reads, files replaced safely, and the console pause.
// Each call hides its platform's spelling behind one name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Creates "temp" in the current directory; an existing folder or a failure
// is not reported here (a failed write into it is).
void makeTempFolder();

// Reads a whole regular file. False when it cannot be opened or read, is not
// a regular file, or is larger than maxBytes.
bool readWholeFile(const std::string &path, std::size_t maxBytes, std::vector<unsigned char> &bytes);

// Writes bytes to a new file beside path and renames it over path, so that
// an existing file is either replaced whole or left as it was. False on any
// failure, after which no stray file remains.
bool replaceFile(const std::string &path, const std::vector<unsigned char> &bytes);

// The console pause after a dialogue: waits for one key on a terminal and
// does nothing when standard input is not one.
void pauseConsole();
