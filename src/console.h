// Console reads with the tool's rules: leading white space is skipped, a
// failed read leaves its target as it was, and once standard input has
// failed every later read fails at once.
#pragma once

#include <string>

bool readWord(std::string &target);
bool readNumber(int &target);
