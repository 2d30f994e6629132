/*
 * Carries the sum on through libdeflate; a null p returns 1, whatever adler holds.
 */
#include "check_value.h"

#include <libdeflate.h>

std::uint32_t adler32After(std::uint32_t adler, const unsigned char *p, std::size_t n)
{
    return libdeflate_adler32(adler, p, n);
}
