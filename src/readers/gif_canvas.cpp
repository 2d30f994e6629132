/*
 * Composes an animation's images one after another in a single pixel buffer that is itself a
 * complete TGA or BMP file. startCanvas sets up the buffer and its clear bits, placeImage clips an
 * image to the screen, and the resulting placement steers both the drawing and the disposal.
 * savePlacement has to run before the image's rows are drawn, and restorePlacement afterwards with
 * the same placement, since there is one save buffer. Pixels and clear bits change together, while
 * maybeClear may stay true after the last bit has gone, until anyClear counts again.
 */
#include "gif_canvas.h"

#include <cstring>

#include "bmp_copy.h"
#include "tga_copy.h"

namespace {

std::size_t pixelBytes(const GifCanvas &canvas) { return canvas.indexed ? 1 : 3; }

unsigned char *pixelAt(GifCanvas &canvas, std::size_t x, std::size_t y)
{
    // BMP rows lie bottom-up: in a canvas 10 rows high, y = 0 is stored row 9.
    const std::size_t row = canvas.indexed ? y : canvas.height - 1 - y;
    return canvas.copy.data() + canvas.firstRow + row * canvas.stride + pixelBytes(canvas) * x;
}

// The bits of mask, its bit 0 at pixel i, cleared or set in bits.
void clearBits(std::vector<std::uint64_t> &bits, std::size_t i, std::uint64_t mask)
{
    const std::size_t word = i >> 6, shift = i & 63;
    bits[word] &= ~(mask << shift);
    // A shift by 64 is undefined, hence the test of shift. The next word is touched only when mask
    // has bits for it, so a mask ending in the last word never reaches past the vector.
    if (shift && (mask >> (64 - shift)))
        bits[word + 1] &= ~(mask >> (64 - shift));
}

void setBits(std::vector<std::uint64_t> &bits, std::size_t i, std::uint64_t mask)
{
    const std::size_t word = i >> 6, shift = i & 63;
    bits[word] |= mask << shift;
    if (shift && (mask >> (64 - shift)))
        bits[word + 1] |= mask >> (64 - shift);
}

void setBit(std::vector<std::uint64_t> &bits, std::size_t i, bool set)
{
    const std::uint64_t bit = std::uint64_t(1) << (i & 63);
    if (set)
        bits[i >> 6] |= bit;
    else
        bits[i >> 6] &= ~bit;
}

// An image wholly outside the screen, or of no width or height, covers no
// pixel: there is nothing to draw, save or dispose of, and no row to point at.
bool coversAny(const GifPlacement &place) { return place.x0 < place.x1 && place.y0 < place.y1; }

unsigned clip(unsigned long long v, unsigned limit) { return v > limit ? limit : static_cast<unsigned>(v); }

}  // namespace

void startCanvas(GifCanvas &canvas, std::uint32_t width, std::uint32_t height, bool indexed, const GifColour *table,
                 std::size_t entries)
{
    canvas.width = width;
    canvas.height = height;
    canvas.indexed = indexed;
    const unsigned bitCount = canvas.indexed ? 8 : 24;
    canvas.stride = canvas.indexed ? width : bmpCopyStride(width, bitCount);
    unsigned char palette[768] = {};
    for (std::size_t i = 0; i < entries && i < 256; ++i) {
        palette[3 * i] = table[i].red;
        palette[3 * i + 1] = table[i].green;
        palette[3 * i + 2] = table[i].blue;
    }
    canvas.firstRow = canvas.indexed ? startTgaCopy(canvas.copy, width, height, palette)
                                     : startBmpCopy(canvas.copy, width, height, bitCount, palette);
    const std::size_t pixels = std::size_t(width) * height;
    canvas.clear.assign((pixels + 63) / 64, ~std::uint64_t(0));
    // Bits past the last pixel must stay 0, or anyClear would never return false. For 70 pixels
    // there are two words, and the last keeps its low 6 bits.
    if (pixels % 64)
        canvas.clear.back() = (std::uint64_t(1) << (pixels % 64)) - 1;
    canvas.maybeClear = true;
}

bool anyClear(GifCanvas &canvas)
{
    bool any = false;
    for (std::uint64_t word : canvas.clear)
        any |= word != 0;
    // Drawing clears bits without looking at the rest, so this full scan is what turns maybeClear
    // off and lets drawImageRow skip the bits.
    canvas.maybeClear = any;
    return any;
}

GifPlacement placeImage(const GifCanvas &canvas, unsigned left, unsigned top, unsigned width, unsigned height)
{
    GifPlacement p;
    p.left = left;
    p.top = top;
    p.width = width;
    p.height = height;
    p.x0 = clip(left, canvas.width);
    // Summed in 64 bits so that a large offset plus width cannot wrap round. On a canvas 100 wide,
    // left 90 and width 20 give [90, 100); left 120 gives the empty [100, 100).
    p.x1 = clip(static_cast<unsigned long long>(left) + width, canvas.width);
    p.y0 = clip(top, canvas.height);
    p.y1 = clip(static_cast<unsigned long long>(top) + height, canvas.height);
    return p;
}

void drawImageRow(GifCanvas &canvas, const GifPlacement &place, unsigned y, const std::uint8_t *indices,
                  const GifColour *table, std::size_t entries, int transparent)
{
    const unsigned long long row = static_cast<unsigned long long>(place.top) + y;
    if (row < place.y0 || row >= place.y1 || !coversAny(place))
        return;
    const std::size_t cy = static_cast<std::size_t>(row), n = place.x1 - place.x0;
    unsigned char *out = pixelAt(canvas, place.x0, cy);
    const std::size_t flags = cy * canvas.width + place.x0;
    const std::uint8_t *in = indices + (place.x0 - place.left);
    if (canvas.indexed && transparent < 0) {
        std::memcpy(out, in, n);
    } else if (canvas.indexed) {
        for (std::size_t x = 0; x < n; ++x)
            if (in[x] != transparent)
                out[x] = in[x];
    } else {
        for (std::size_t x = 0; x < n; ++x) {
            // An index is 0 to 255, so a transparent of -1 matches none and every pixel is drawn.
            if (in[x] == transparent)
                continue;
            const GifColour c = in[x] < entries ? table[in[x]] : GifColour{0, 0, 0};
            // A 24-bit BMP stores blue first.
            out[3 * x] = c.blue;
            out[3 * x + 1] = c.green;
            out[3 * x + 2] = c.red;
        }
    }
    // Once nothing is clear, as in most opaque animations after their first
    // frame, no bit needs a look.
    if (!canvas.maybeClear)
        return;
    // The drawn pixels' bits cleared up to 64 at a time.
    for (std::size_t x = 0; x < n; x += 64) {
        const std::size_t count = n - x < 64 ? n - x : 64;
        std::uint64_t drawn = 0;
        for (std::size_t k = 0; k < count; ++k)
            drawn |= std::uint64_t(in[x + k] != transparent) << k;
        // flags + x need not start a word; clearBits splits the group over two words where it
        // must.
        clearBits(canvas.clear, flags + x, drawn);
    }
}

void clearPlacement(GifCanvas &canvas, const GifPlacement &place)
{
    if (!coversAny(place))
        return;
    for (std::size_t y = place.y0; y < place.y1; ++y) {
        std::memset(pixelAt(canvas, place.x0, y), 0, pixelBytes(canvas) * std::size_t(place.x1 - place.x0));
        for (std::size_t x = place.x0; x < place.x1; x += 64) {
            const std::size_t count = place.x1 - x < 64 ? place.x1 - x : 64;
            // A full group gets its mask separately, as shifting by 64 is undefined.
            setBits(canvas.clear, y * canvas.width + x,
                    count == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1);
        }
    }
    canvas.maybeClear = true;
}

void savePlacement(GifCanvas &canvas, const GifPlacement &place)
{
    if (!coversAny(place))
        return;
    const std::size_t w = place.x1 - place.x0, h = place.y1 - place.y0, bytes = pixelBytes(canvas) * w;
    // The saved rows are packed without the canvas's stride or padding, so row r starts at bytes *
    // r, and its bits at r * w.
    canvas.savedPixels.resize(bytes * h);
    canvas.savedClear.assign((w * h + 63) / 64, 0);
    for (std::size_t y = place.y0; y < place.y1; ++y) {
        const std::size_t r = y - place.y0;
        std::memcpy(canvas.savedPixels.data() + bytes * r, pixelAt(canvas, place.x0, y), bytes);
        for (std::size_t x = 0; x < w; ++x)
            setBit(canvas.savedClear, r * w + x, isClear(canvas.clear, y * canvas.width + place.x0 + x));
    }
}

void restorePlacement(GifCanvas &canvas, const GifPlacement &place)
{
    const std::size_t w = place.x1 - place.x0, bytes = pixelBytes(canvas) * w;
    // The coversAny test sits in the loop condition so that an empty placement copies nothing yet
    // still reaches the release of the buffers below.
    for (std::size_t y = place.y0; y < place.y1 && coversAny(place); ++y) {
        const std::size_t r = y - place.y0;
        std::memcpy(pixelAt(canvas, place.x0, y), canvas.savedPixels.data() + bytes * r, bytes);
        for (std::size_t x = 0; x < w; ++x)
            setBit(canvas.clear, y * canvas.width + place.x0 + x, isClear(canvas.savedClear, r * w + x));
    }
    // Let go of it now, not at the next save: at the largest screens it is
    // as large as the canvas.
    std::vector<unsigned char>().swap(canvas.savedPixels);
    std::vector<std::uint64_t>().swap(canvas.savedClear);
    // The bits put back may include set ones, so true is the answer that holds without a scan.
    canvas.maybeClear = true;
}
