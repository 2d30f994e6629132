/*
 * Walks a GIF's records through giflib in two separate passes over the same bytes. parseGif
 * decodes without keeping pixels, to check the file and fill a GifHeader; copyGifFrames then takes
 * that header as its plan and runs the same open, walk, readImage and readImageData with a canvas
 * attached, so drawImage composes images and hands frames to the sink. A Pass carries the state
 * that both share, and whether its canvas is null is what chooses between decoding and drawing.
 * The second pass depends on the first: which image ends a frame is decided from the plan's
 * totals.
 */
#include "gif_reader.h"

#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "gif_canvas.h"
#include "gif_lzw.h"
#include "reader_limits.h"
#include "transparency.h"

namespace {

const int graphicControl = 0xF9, application = 0xFF;
const int disposeToBackground = 2, disposeToPrevious = 3;

struct Input {
    // Borrowed from the caller's vector, which has to outlive the pass. pos never exceeds size.
    const unsigned char *data;
    std::size_t size, pos;
};

int readInput(GifFileType *gif, GifByteType *out, int n)
{
    Input &in = *static_cast<Input *>(gif->UserData);
    std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    // Compared with what is left rather than by adding to pos, so nothing can wrap. With size 10
    // and pos 8, a request for 4 copies 2, and giflib takes the short count as a failed read.
    if (count > in.size - in.pos)
        count = in.size - in.pos;
    std::memcpy(out, in.data + in.pos, count);
    in.pos += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// What a graphic control extension says of the image after it.
struct Control {
    int disposal = 0;
    unsigned delay = 0;
    // -1 matches no index, as indices run from 0 to 255.
    int transparent = -1;
};

// One pass over the file: the parse (no canvas) or the building of frames.
struct Pass {
    // giflib keeps this member's address as its user data, so a Pass must stay where it is once
    // opened. Declared before gif, it also outlives the handle.
    Input input;
    GifHandle gif;
    std::unique_ptr<GifLzw> lzw{new GifLzw};
    // Indices decoded but not yet drawn: between sub-blocks, less than one row of the image. Stays
    // empty in the parse.
    std::vector<std::uint8_t> indices;
    GifHeader found;          // what the pass has seen so far
    std::size_t delayed = 0;  // images with a delay
    bool lastDelayed = false;
    std::uint64_t imagePixels = 0;
    // The building pass only.
    const GifHeader *plan = nullptr;
    GifCanvas *canvas = nullptr;
    const GifFrameSink *sink = nullptr;
    // Set when the sink asks to stop. The refusal is still none then, so callers have to test
    // both.
    bool stopped = false;
};

bool namesLooping(const GifByteType *block)
{
    // block[0] is the sub-block's length; testing it first keeps both comparisons inside the
    // block.
    return block[0] == 11 &&
           (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
}

// Reads one extension; false when the file ends inside it.
bool readExtension(Pass &pass, Control &control)
{
    int code = 0;
    GifByteType *block = nullptr;
    if (DGifGetExtension(pass.gif.get(), &code, &block) == GIF_ERROR)
        return false;
    if (block && code == graphicControl && block[0] >= 4) {
        // A packed byte of 0x09 gives disposal 2 and, with bit 0 set, a transparent index. The
        // delay is stored low byte first: 0x2C, 0x01 is 300. A second graphic control before the
        // same image replaces all three values.
        control.disposal = (block[1] >> 2) & 7;
        control.delay = static_cast<unsigned>(block[2] | (block[3] << 8));
        control.transparent = (block[1] & 1) ? block[4] : -1;
    } else if (block && code == application && namesLooping(block)) {
        pass.found.loops = true;
    }
    // The remaining sub-blocks are read up to the terminator, where block becomes null, so that
    // giflib stands at the next record.
    while (block)
        if (DGifGetExtensionNext(pass.gif.get(), &block) == GIF_ERROR)
            return false;
    return true;
}

// The row of the image that stored row r is, for an interlaced image.
unsigned interlacedRow(unsigned r, unsigned height)
{
    // The four passes in stored order. For a height of 10 they hold 2, 1, 2 and 5 rows; stored row
    // 4 skips the first 3 and is the second row of the third pass, 2 + 1 * 4 = 6.
    const unsigned start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int k = 0; k < 4; ++k) {
        // The test against start keeps the unsigned subtraction from wrapping in images too short
        // to have this pass.
        const unsigned rows = height > start[k] ? (height - start[k] + step[k] - 1) / step[k] : 0;
        if (r < rows)
            return start[k] + r * step[k];
        r -= rows;
    }
    return height;  // past the image: never drawn
}

struct Drawing {
    GifPlacement place;
    GifColour table[256];
    std::size_t entries = 0;
    int transparent = -1;
    bool interlaced = false;
    // Rows drawn so far, counted in the order the file stores them; for an interlaced image this
    // is not the row on the canvas.
    unsigned storedRows = 0;
};

void drawRows(Pass &pass, Drawing &d, std::size_t &used)
{
    const std::size_t width = d.place.width;
    // An image of width 0 would never use up any indices, so without the first test this would
    // loop forever.
    while (width > 0 && pass.indices.size() - used >= width) {
        const unsigned y = d.interlaced ? interlacedRow(d.storedRows, d.place.height) : d.storedRows;
        drawImageRow(*pass.canvas, d.place, y, pass.indices.data() + used, d.table, d.entries, d.transparent);
        used += width;
        ++d.storedRows;
    }
}

// Decodes the image data after an image's header to its last sub-block,
// drawing it on the canvas of a building pass.
GifRefusal readImageData(Pass &pass, Drawing *d, std::uint64_t pixels)
{
    int codeSize = 0;
    GifByteType *block = nullptr;
    if (DGifGetCode(pass.gif.get(), &codeSize, &block) == GIF_ERROR)
        return GifRefusal::imageCut;
    if (!lzwCodeSizeRead(static_cast<unsigned>(codeSize)))
        return GifRefusal::codeSize;
    GifLzw &lzw = *pass.lzw;
    startLzw(lzw, static_cast<unsigned>(codeSize), pixels);
    pass.indices.clear();
    while (block) {
        // Once the last pixel is decoded, later sub-blocks are still read but no longer fed to the
        // decoder.
        if (lzw.state == LzwState::pixels) {
            feedLzw(lzw, block + 1, block[0], d ? &pass.indices : nullptr);
            std::size_t used = pass.indices.size();
            if (d) {
                used = 0;
                drawRows(pass, *d, used);
            }
            // Drops the rows just drawn and moves a partial row to the front for the next
            // sub-block: at width 100, 250 indices give two rows and leave 50.
            pass.indices.erase(pass.indices.begin(), pass.indices.begin() + static_cast<std::ptrdiff_t>(used));
            if (lzw.state == LzwState::ended || lzw.state == LzwState::damaged)
                return GifRefusal::imageData;
        }
        if (DGifGetCodeNext(pass.gif.get(), &block) == GIF_ERROR)
            // Every pixel is there: only the terminator is missing, at the
            // end of the file.
            return lzw.state == LzwState::done ? GifRefusal::none : GifRefusal::imageCut;
    }
    return lzw.state == LzwState::done ? GifRefusal::none : GifRefusal::imageData;
}

// The colours of a table, at most 256 of them: their number.
std::size_t coloursOf(const ColorMapObject *map, GifColour *out)
{
    if (!map || map->ColorCount < 0)
        return 0;
    const std::size_t entries = map->ColorCount > 256 ? 256 : static_cast<std::size_t>(map->ColorCount);
    for (std::size_t i = 0; i < entries; ++i)
        out[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
    return entries;
}

bool endsFrame(const GifHeader &plan, std::size_t image, const Control &control)
{
    // Tested first, so that the last image closes a frame even without a delay of its own.
    if (image + 1 == plan.images)
        return true;
    if (plan.delays)
        return control.delay > 0;
    return plan.loops;
}

bool emitFrame(Pass &pass)
{
    GifCanvas &canvas = *pass.canvas;
    Transparency clear;
    clear.width = canvas.width;
    clear.height = canvas.height;
    if (anyClear(canvas)) {
        clear.pixels.assign(std::size_t(canvas.width) * canvas.height, false);
        // Bit b of word w stands for pixel 64 * w + b, so bit 3 of word 1 is pixel 67. Each step
        // clears the lowest set bit, so the inner loop runs once per clear pixel. Bits past the
        // last pixel must be zero, or the write would land outside pixels.
        for (std::size_t w = 0; w < canvas.clear.size(); ++w)
            for (std::uint64_t word = canvas.clear[w]; word; word &= word - 1)
                clear.pixels[64 * w + static_cast<std::size_t>(__builtin_ctzll(word))] = true;
        clear.alphaSeen = true;
    }
    return pass.sink->read(canvas.copy, canvas.indexed ? GifCopy::indexedTga : GifCopy::colourBmp, clear);
}

// The data of the image whose header giflib has just read, drawn on the
// canvas, shown when it ends a frame, then disposed of.
GifRefusal drawImage(Pass &pass, const Control &control, std::size_t image, std::uint64_t pixels)
{
    const GifFileType *gif = pass.gif.get();
    Drawing d;
    d.place = placeImage(*pass.canvas, static_cast<unsigned>(gif->Image.Left), static_cast<unsigned>(gif->Image.Top),
                         static_cast<unsigned>(gif->Image.Width), static_cast<unsigned>(gif->Image.Height));
    d.transparent = control.transparent;
    d.interlaced = gif->Image.Interlace;
    // The image's own table wins over the file's; with neither, there are 0 entries.
    d.entries = coloursOf(gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap, d.table);
    // Has to come before readImageData, which draws over the canvas as it decodes.
    if (control.disposal == disposeToPrevious)
        savePlacement(*pass.canvas, d.place);
    const GifRefusal data = readImageData(pass, &d, pixels);
    if (data != GifRefusal::none)
        return data;
    const bool shown = endsFrame(*pass.plan, image, control);
    // The frame is handed over before the disposal, which would otherwise remove this image from
    // it. Disposal itself also applies to images that end no frame.
    if (shown && !emitFrame(pass)) {
        pass.stopped = true;
        return GifRefusal::none;
    }
    if (control.disposal == disposeToBackground)
        clearPlacement(*pass.canvas, d.place);
    else if (control.disposal == disposeToPrevious)
        restorePlacement(*pass.canvas, d.place);
    if (shown && !pass.sink->finish())
        pass.stopped = true;
    return GifRefusal::none;
}

// One image: its header, then its data, only decoded in the parse, drawn in
// a building pass.
GifRefusal readImage(Pass &pass, const Control &control)
{
    GifFileType *gif = pass.gif.get();
    if (DGifGetImageHeader(gif) == GIF_ERROR)
        // giflib refuses a code size over 8 before any data is read.
        return gif->Error == D_GIF_ERR_READ_FAILED && pass.input.pos < pass.input.size ? GifRefusal::codeSize
                                                                                       : GifRefusal::imageCut;
    const std::uint64_t pixels = std::uint64_t(gif->Image.Width) * std::uint64_t(gif->Image.Height);
    // Both sides are 16-bit values in the file, so a product fits easily, and the sum cannot wrap
    // because the pass ends as soon as it goes over the limit. The check comes before any of this
    // image is decoded.
    pass.imagePixels += pixels;
    if (pass.imagePixels > maxGifImagePixels)
        return GifRefusal::tooManyPixels;
    const std::size_t image = pass.found.images++;
    if (gif->Image.ColorMap)
        pass.found.oneTable = false;
    if (control.delay > 0)
        ++pass.delayed;
    pass.lastDelayed = control.delay > 0;
    return pass.canvas ? drawImage(pass, control, image, pixels) : readImageData(pass, nullptr, pixels);
}

GifRefusal open(Pass &pass, const std::vector<unsigned char> &file)
{
    // giflib looks at the first three bytes only.
    if (file.size() < 6 || (std::memcmp(file.data(), "GIF87a", 6) != 0 && std::memcmp(file.data(), "GIF89a", 6) != 0))
        return GifRefusal::notGif;
    // Must be set before DGifOpen, which already reads the signature and screen descriptor through
    // readInput.
    pass.input = {file.data(), file.size(), 0};
    int error = 0;
    pass.gif.reset(DGifOpen(&pass.input, readInput, &error));
    if (!pass.gif)
        return GifRefusal::notGif;
    pass.found.width = static_cast<std::uint32_t>(pass.gif->SWidth);
    pass.found.height = static_cast<std::uint32_t>(pass.gif->SHeight);
    return pictureFits(pass.found.width, pass.found.height) ? GifRefusal::none : GifRefusal::pictureSize;
}

// Every record up to the trailer, or to whatever is not a whole record.
GifRefusal walk(Pass &pass)
{
    // Filled by extensions and kept across them until an image uses it; then reset, so that one
    // image's delay, disposal or transparency does not reach the next.
    Control control;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(pass.gif.get(), &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE)
            return GifRefusal::none;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!readExtension(pass, control))
                return GifRefusal::none;
            continue;
        }
        const GifRefusal image = readImage(pass, control);
        if (image != GifRefusal::none || pass.stopped)
            return image;
        control = Control();
    }
}

}  // namespace

const char *refusalName(GifRefusal reason)
{
    switch (reason) {
    case GifRefusal::none:
        return "none";
    case GifRefusal::notGif:
        return "notGif";
    case GifRefusal::pictureSize:
        return "pictureSize";
    case GifRefusal::imageCut:
        return "imageCut";
    case GifRefusal::codeSize:
        return "codeSize";
    case GifRefusal::imageData:
        return "imageData";
    case GifRefusal::noImage:
        return "noImage";
    case GifRefusal::tooManyPixels:
        return "tooManyPixels";
    case GifRefusal::tooManyFrames:
        return "tooManyFrames";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

GifRefusal parseGif(const std::vector<unsigned char> &file, GifHeader &header)
{
    Pass pass;
    GifRefusal refusal = open(pass, file);
    if (refusal == GifRefusal::none)
        refusal = walk(pass);
    if (refusal != GifRefusal::none)
        return refusal;
    GifHeader &h = pass.found;
    if (h.images == 0)
        return GifRefusal::noImage;
    h.delays = pass.delayed > 0;
    // Must agree with endsFrame, which cuts the frames later. Delays of 0, 0, 5, 0 give one
    // delayed image plus one frame for the undelayed tail: 2 frames, ending at the third and
    // fourth images.
    if (h.delays)
        h.frames = pass.delayed + (pass.lastDelayed ? 0 : 1);
    else
        h.frames = h.loops ? h.images : 1;
    if (std::uint64_t(h.frames) * h.width * h.height > maxGifFramePixels)
        return GifRefusal::tooManyPixels;
    if (h.frames > maxGifFrames)
        return GifRefusal::tooManyFrames;
    // Written only on acceptance; a refusal leaves the caller's header as it was.
    header = h;
    return GifRefusal::none;
}

bool copyGifFrames(const GifHeader &header, const std::vector<unsigned char> &file, const GifFrameSink &sink)
{
    Pass pass;
    GifCanvas canvas;
    pass.plan = &header;
    pass.sink = &sink;
    if (open(pass, file) != GifRefusal::none)
        return false;
    GifColour global[256];
    // The global table exists only once open has succeeded, so the canvas is started here and
    // attached afterwards; from then on walk draws.
    const std::size_t entries = coloursOf(pass.gif->SColorMap, global);
    startCanvas(canvas, header.width, header.height, header.oneTable, global, entries);
    pass.canvas = &canvas;
    // walk also returns none when it meets something that is not a whole record, so the image
    // count is compared to tell an early end from a full second reading.
    return walk(pass) == GifRefusal::none && !pass.stopped && pass.found.images == header.images;
}
