#include "images.h"

#include <vector>

#include <loadpng.h>

#include "bmp_png.h"
#include "bmp_reader.h"
#include "gif_reader.h"
#include "lbm_reader.h"
#include "mask_colour.h"
#include "packfiles.h"
#include "pcx_reader.h"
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
    // Handed over as a TGA: the library's LBM reader overruns its buffers
    // even on valid files and reads only from a path. Games ship Deluxe
    // Paint pictures under all three names.
    {"lbm", {{reads<parseLbm, copyLbm>, load_tga_pf}}},
    {"ilbm", {{reads<parseLbm, copyLbm>, load_tga_pf}}},
    {"iff", {{reads<parseLbm, copyLbm>, load_tga_pf}}},
};

// The entry for the text after the last dot of the last path component,
// ignoring case, byte for byte; null for any other. Only these extensions
// are ever read, and a name with none of them is never handed to the
// library as a path: it reads names as UTF-8, so bytes we take for another
// extension (a stray byte after "bmp", an overlong "b" or ".") can pick one
// of its decoders for a file that no reader of ours has seen.
std::string extensionOf(const std::string &path)
{
    const std::string::size_type mark = path.find_last_of("./");
    if (mark == std::string::npos || path[mark] != '.')
        return "";
    std::string ext = path.substr(mark + 1);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

const Format *formatOf(const std::string &path)
{
    const std::string ext = extensionOf(path);
    for (const Format &f : formats)
        if (ext == f.extension)
            return &f;
    return nullptr;
}

// A GIF's frames are built one by one from the file, which stays in memory
// until the last; the library gets each as a copy of its own.
bool namesGif(const std::string &path) { return extensionOf(path) == "gif"; }

// Hands the library a checked copy from memory, then brings the mask colour
// to where the source is transparent.
BITMAP *decodeCopy(const std::vector<unsigned char> &copy, Decoder decode, RGB *palette,
                   const Transparency &transparent)
{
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

// A copy decoded at the depth it is stored in, its palette in palette; it
// is clear nowhere until the caller says otherwise.
BITMAP *decodeAsStored(const std::vector<unsigned char> &copy, Decoder decode, RGB *palette)
{
    const int conversion = get_color_conversion();
    set_color_conversion(COLORCONV_NONE);
    BITMAP *picture = decodeCopy(copy, decode, palette, Transparency());
    set_color_conversion(conversion);
    return picture;
}

// What the library's loaders do with a picture not at the working depth:
// a blit converts every pixel, through palette for indices. picture is
// released; null when it was, or when the new one cannot be allocated.
BITMAP *toWorkingDepth(BITMAP *picture, const RGB *palette)
{
    if (!picture)
        return nullptr;
    BITMAP *working = create_bitmap_ex(get_color_depth(), picture->w, picture->h);
    if (working) {
        const bool indexed = bitmap_color_depth(picture) == 8;
        if (indexed)
            select_palette(palette);
        blit(picture, working, 0, 0, 0, 0, picture->w, picture->h);
        if (indexed)
            unselect_palette();
    }
    destroy_bitmap(picture);
    return working;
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
    return decodeCopy(copy, decode, palette, transparent);
}

}  // namespace

struct Pictures {
    BITMAP *still = nullptr;          // any other source, loaded when opened
    std::vector<unsigned char> file;  // a GIF's bytes, for its frames
    GifHeader gif;
};

void useWorkingDepth() { set_color_depth(16); }

void fillWorkingPalette(RGB *palette) { get_palette(palette); }

bool namesReadFormat(const std::string &path) { return namesGif(path) || formatOf(path); }

BITMAP *loadPicture(const std::string &path, RGB *palette)
{
    if (namesGif(path)) {
        Pictures *pictures = openPictures(path, palette);
        BITMAP *still = nullptr;
        if (pictures && pictureCount(*pictures) == 1)
            takePictures(*pictures, palette, [&still](BITMAP *picture) {
                still = picture;
                return true;
            });
        closePictures(pictures);
        return still;
    }
    const Format *format = formatOf(path);
    return format ? loadThroughCopy(path, palette, *format) : nullptr;
}

Pictures *openPictures(const std::string &path, RGB *palette)
{
    if (!namesGif(path)) {
        BITMAP *still = loadPicture(path, palette);
        return still ? new Pictures{still, {}, {}} : nullptr;
    }
    Pictures *pictures = new Pictures;
    if (!readWholeFile(path, maxFileBytes, pictures->file) ||
        parseGif(pictures->file, pictures->gif) != GifRefusal::none) {
        delete pictures;
        return nullptr;
    }
    return pictures;
}

std::size_t pictureCount(const Pictures &pictures) { return pictures.still ? 1 : pictures.gif.frames; }

bool takePictures(Pictures &pictures, RGB *palette, const std::function<bool(BITMAP *)> &take)
{
    if (pictures.still) {
        BITMAP *still = pictures.still;
        pictures.still = nullptr;
        return take(still);
    }
    // The library reads each frame at the copy's own depth, and takes it to
    // the working depth only once the reader has let go of what it saved.
    BITMAP *frame = nullptr;
    Transparency clear;
    GifFrameSink sink;
    sink.read = [&](const std::vector<unsigned char> &copy, GifCopy kind, const Transparency &where) {
        frame = decodeAsStored(copy, kind == GifCopy::indexedTga ? load_tga_pf : load_bmp_pf, palette);
        clear = where;
        if (!frame)
            take(nullptr);
        return frame != nullptr;
    };
    sink.finish = [&] {
        BITMAP *picture = toWorkingDepth(frame, palette);
        frame = nullptr;
        if (picture)
            paintMaskColour(picture, clear);
        return take(picture) && picture;
    };
    const bool taken = copyGifFrames(pictures.gif, pictures.file, sink);
    if (frame)
        destroy_bitmap(frame);
    return taken;
}

void closePictures(Pictures *pictures)
{
    if (pictures && pictures->still)
        destroy_bitmap(pictures->still);
    delete pictures;
}

bool savePicture(const OutputPath &path, BITMAP *picture, const RGB *palette, int &error)
{
    Output *output = beginOutput(path, error);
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
    return finishOutput(output, error);
}

void releasePicture(BITMAP *picture) { destroy_bitmap(picture); }
