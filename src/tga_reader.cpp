/*
 * Answers false for any input and leaves the copy untouched.
 */
#include "tga_reader.h"
bool mendTga(const std::vector<unsigned char> &, std::vector<unsigned char> &) { return false; }
