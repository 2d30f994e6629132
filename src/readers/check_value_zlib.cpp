/*
 * Carries the sum on through zlib's running Adler-32.
 */
#include "check_value.h"

#include <zlib.h>

std::uint32_t adler32After(std::uint32_t adler, const unsigned char *p, std::size_t n)
{
    // adler32_z takes a size_t; adler32 would cut n to uInt. The uLong result fits 32 bits.
    return static_cast<std::uint32_t>(adler32_z(adler, p, n));
}
