#include "console.h"

#include <iostream>

bool readWord(std::string &target)
{
    // operator>> leaves the string alone when it finds no first character.
    std::string word;
    if (!(std::cin >> word))
        return false;
    target = word;
    return true;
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
