/*
 * Mends nothing: mendPcx answers false for any input, leaving copy untouched.
 */
#include "pcx_reader.h"
bool mendPcx(const std::vector<unsigned char> &, std::vector<unsigned char> &) { return false; }
