// The one shape of every reader here (bmp, bmp_png, tga, pcx, png, lbm),
// which the loading path (images.cpp), the reader tables and the fuzzing
// harnesses drive alike. A reader of format X writes three functions:
//
//   const char *refusalName(XRefusal reason);
//       the name of each reason of its enum XRefusal (none: accepted);
//   XRefusal parseX(const std::vector<unsigned char> &file, XHeader &header);
//       reads the headers into XHeader and gives every refusal that they
//       alone show. It decodes nothing and allocates nothing, so that a
//       header claiming a huge picture over a few bytes costs nothing;
//   XRefusal copyX(const XHeader &header, const std::vector<unsigned char> &file,
//                  std::vector<unsigned char> &copy, Transparency &transparent);
//       builds the copy that the library decodes, and notes where the
//       picture is transparent (transparency.h). Its only refusals are the
//       ones only decoding can find (data that ends inside a run, say),
//       listed apart at the end of XRefusal; it finds them before it writes
//       a byte of copy or begins transparent.
//
// The copy is always a file of a format the library's decoder reads safely,
// handed to it from memory (images.cpp).
//
// GIF (gif_reader.h) takes the same two steps for a file of many pictures:
// parseGif(file, GifHeader &), which, unlike the others, decodes every image
// (counting its pixels, keeping none), since a damaged file must be refused
// before any of its frames is written; and copyGifFrames(header, file,
// sink), which builds one copy a frame.
#pragma once

#include <vector>

#include "transparency.h"

template <class Parse>
struct ParseStep;

template <class Refusal, class Header>
struct ParseStep<Refusal (*)(const std::vector<unsigned char> &, Header &)> {
    using RefusalOf = Refusal;
    using HeaderOf = Header;
};

// Parses file, then builds its copy: the first refusal, or none with copy
// and transparent filled.
template <auto parse, auto copyOf>
typename ParseStep<decltype(parse)>::RefusalOf readFile(const std::vector<unsigned char> &file,
                                                        std::vector<unsigned char> &copy, Transparency &transparent)
{
    using Refusal = typename ParseStep<decltype(parse)>::RefusalOf;
    typename ParseStep<decltype(parse)>::HeaderOf header;
    if (const Refusal refused = parse(file, header); refused != Refusal::none)
        return refused;
    return copyOf(header, file, copy, transparent);
}
