/*
 * Declares a yes-or-no check that takes a file and a copy.
 */
#pragma once
#include <vector>
bool mendTga(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy);
