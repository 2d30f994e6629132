// How the seed writers put a seed on disk: the bytes as they are, or padded
// after their end so that the length's remainder by 4 is the one the
// harness reads as what to mend first (png_fuzz.cpp, lbm_fuzz.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline void writeSeed(const std::string &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeSeedMending(const std::string &path, std::vector<std::uint8_t> bytes, std::size_t remainder)
{
    while (bytes.size() % 4 != remainder)
        bytes.push_back(0);
    writeSeed(path, bytes);
}
