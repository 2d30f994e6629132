#include "console.h"

#include <iostream>

bool readWord(std::string &target)
{
    // operator>> empties a string only once it has found a word's first
    // character, so a failed read leaves target as it was.
    return static_cast<bool>(std::cin >> target);
}

bool readNumber(int &target)
{
    // operator>> zeroes or clamps its target on failure, so read aside.
    int value = 0;
    if (!(std::cin >> value))
        return false;
    target = value;
    return true;
}
