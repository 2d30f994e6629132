// Checks a PCX held in memory before the library's PCX decoder sees it.
// The library reads 8-bit pictures in one plane and 24-bit pictures in
// three; it decodes the RLE rows itself and never writes past a row.
//
// Refuses a file with nothing past its 128-byte header, a picture size
// outside the readers' limits, and a bytes-per-line that is smaller than the
// width (the library would leave pixels unwritten) or far larger (it would
// spend minutes decoding nothing). Everything else is the library's to judge.
#pragma once

#include <vector>

// False when the file is refused; otherwise copy holds the file as it is.
bool mendPcx(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy);
