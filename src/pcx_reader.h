/*
 * Declares a function that reads a file's bytes and may change the caller's copy.
 */
#pragma once
#include <vector>
bool mendPcx(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy);
