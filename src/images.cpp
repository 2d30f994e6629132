#include "images.h"

#include <vector>

#include <loadpng.h>

#include "bmp_png.h"
#include "bmp_reader.h"
#include "lbm_reader.h"
#include "mask_colour.h"
#include "pcx_reader.h"
#include "packfiles.h"
#include "png_reader.h"
#include "reader.h"
#include "reader_limits.h"
#include "source_file.h"
#include "tga_reader.h"

namespace {

// A reader as the table takes it (reader.h): true when it accepts the file.
// The reason of a refusal is for the tests; users get the not-found line.
using Reader = bool (*)(const std::vector<unsigned char> &, std::vector<unsigned char> &, Transparency &);
using Decoder = BITMAP *(*)(PACKFILE *, RGB *);

template <auto parse, auto copyOf>
bool reads(const std::vector<unsigned char> &file, std::vector<unsigned char> &copy, Transparency &transparent)
{
    using Refusal = typename ParseStep<decltype(parse)>::RefusalOf;
    return readFile<parse, copyOf>(file, copy, transparent) == Refusal::none;
}

// The PNG decoder: the add-on decodes alpha (a channel's or tRNS's) only
// at 32 bits, which this brings to the working depth with the mask colour
// where it is transparent. The readers' copies of other formats lose their
// alpha, which the reader notes instead.
BITMAP *decodePng(PACKFILE *pf, RGB *palette)
{
    // Pixel values stay as stored, whatever the file or SCREEN_GAMMA says.
    _png_screen_gamma = 0.0;
    // A picture with alpha stays at 32 bits, alpha and all; every other
    // picture is converted by the add-on as always.
    const int conversion = get_color_conversion();
    set_color_conversion(COLORCONV_KEEP_ALPHA);
    BITMAP *picture = load_png_pf(pf, palette);
    set_color_conversion(conversion);
    if (picture && bitmap_color_depth(picture) == 32 && get_color_depth() != 32)
        picture = alphaToMaskColour(picture);
    return picture;
}

// An extension read and the readers tried on its files, in turn (unused
// entries null): the first that accepts a file decodes it.
struct Format {
    const char *extension;  // lower case, without the dot
    struct {
        Reader read;
        Decoder decode;
    } readers[2];
};

const Format formats[] = {
    {"bmp", {{reads<parseBmp, copyBmp>, load_bmp_pf}, {reads<parseBmpHoldingPng, copyBmpHoldingPng>, decodePng}}},
    {"tga", {{reads<parseTga, copyTga>, load_tga_pf}}},
    {"pcx", {{reads<parsePcx, copyPcx>, load_pcx_pf}}},
    {"png", {{reads<parsePng, copyPng>, decodePng}}},
    // Handed over as a BMP: the library's LBM reader overruns its buffers
    // even on valid files and reads only from a path. Games ship Deluxe
    // Paint pictures under all three names.
    {"lbm", {{reads<parseLbm, copyLbm>, load_bmp_pf}}},
    {"ilbm", {{reads<parseLbm, copyLbm>, load_bmp_pf}}},
    {"iff", {{reads<parseLbm, copyLbm>, load_bmp_pf}}},
};

// The entry for the text after the last dot of the last path component,
// ignoring case, byte for byte; null for any other. Only these extensions
// are ever read, and a name with none of them is never handed to the
// library as a path: it reads names as UTF-8, so bytes we take for another
// extension (a stray byte after "bmp", an overlong "b" or ".") can pick one
// of its decoders for a file that no reader of ours has seen.
const Format *formatOf(const std::string &path)
{
    const std::string::size_type mark = path.find_last_of("./");
    if (mark == std::string::npos || path[mark] != '.')
        return nullptr;
    std::string ext = path.substr(mark + 1);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const Format &f : formats)
        if (ext == f.extension)
            return &f;
    return nullptr;
}

// Reads the file once, lets our reader refuse it or build its copy, and
// hands the library only that copy: nothing is opened twice. The first reader
// that accepts the file decodes it.
BITMAP *loadThroughCopy(const std::string &path, RGB *palette, const Format &format)
{
    std::vector<unsigned char> file;
    if (!readWholeFile(path, maxFileBytes, file))
        return nullptr;
    std::vector<unsigned char> copy;
    Transparency transparent;
    Decoder decode = nullptr;
    for (const auto &r : format.readers) {
        transparent = {};
        if (r.read && r.read(file, copy, transparent)) {
            decode = r.decode;
            break;
        }
    }
    if (!decode)
        return nullptr;
    file.clear();
    file.shrink_to_fit();
    MemoryReader reader{copy.data(), copy.size(), 0};
    PACKFILE *pf = openMemoryReader(reader);
    if (!pf)
        return nullptr;
    BITMAP *picture = decode(pf, palette);
    pack_fclose(pf);
    if (picture)
        paintMaskColour(picture, transparent);
    return picture;
}

} // namespace

void useWorkingDepth() { set_color_depth(16); }

void fillWorkingPalette(RGB *palette) { get_palette(palette); }

BITMAP *loadPicture(const std::string &path, RGB *palette)
{
    const Format *format = formatOf(path);
    return format ? loadThroughCopy(path, palette, *format) : nullptr;
}

bool savePicture(const std::string &path, BITMAP *picture, const RGB *palette)
{
    Output *output = beginOutput(path);
    if (!output)
        return false;
    static OutputWriter writer;  // 16 KB: kept off the stack, reused by every save
    writer.target = output;
    PACKFILE *pf = openOutputWriter(writer);
    if (!pf) {
        failOutput(*output);
    } else {
        if (save_bmp_pf(pf, picture, palette) != 0)
            failOutput(*output);
        pack_fclose(pf);
    }
    return finishOutput(output);
}

void releasePicture(BITMAP *picture) { destroy_bitmap(picture); }
