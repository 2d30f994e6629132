// The check value that ends a zlib stream, computed by whichever library
// does it fastest on this system.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t adler32Start = 1;

// The Adler-32 of some data carried on over n more bytes from p.
std::uint32_t adler32After(std::uint32_t adler, const unsigned char *p, std::size_t n);
