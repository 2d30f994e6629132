// A source read whole, once, before any check looks at it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Reads a whole regular file. False when it cannot be opened or read, is not
// a regular file, names a device, or is larger than maxBytes.
bool readWholeFile(const std::string &path, std::size_t maxBytes, std::vector<unsigned char> &bytes);
