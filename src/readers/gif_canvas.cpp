#include "gif_canvas.h"

#include <cstring>

#include "bmp_copy.h"

namespace {

unsigned char *pixelAt(GifCanvas &canvas, std::size_t x, std::size_t y)
{
    return canvas.copy.data() + canvas.bottomRow + (canvas.height - 1 - y) * canvas.stride + 3 * x;
}

void setClear(GifCanvas &canvas, std::size_t i, bool clear)
{
    if (canvas.clear[i] == clear)
        return;
    canvas.clear[i] = clear;
    if (clear)
        ++canvas.clearCount;
    else
        --canvas.clearCount;
}

unsigned clip(long long v, unsigned limit)
{
    if (v < 0)
        return 0;
    return v > limit ? limit : static_cast<unsigned>(v);
}

}  // namespace

void startCanvas(GifCanvas &canvas, std::uint32_t width, std::uint32_t height)
{
    canvas.width = width;
    canvas.height = height;
    canvas.stride = bmpCopyStride(width, 24);
    canvas.bottomRow = startBmpCopy(canvas.copy, width, height, 24);
    canvas.clear.assign(std::size_t(width) * height, true);
    canvas.clearCount = canvas.clear.size();
}

GifPlacement placeImage(const GifCanvas &canvas, int left, int top, unsigned width, unsigned height)
{
    GifPlacement p;
    p.left = left;
    p.top = top;
    p.width = width;
    p.height = height;
    p.x0 = clip(left, canvas.width);
    p.x1 = clip(static_cast<long long>(left) + width, canvas.width);
    p.y0 = clip(top, canvas.height);
    p.y1 = clip(static_cast<long long>(top) + height, canvas.height);
    return p;
}

void drawImageRow(GifCanvas &canvas, const GifPlacement &place, unsigned y, const std::uint8_t *indices,
                  const GifColour *table, std::size_t entries, int transparent)
{
    const long long row = static_cast<long long>(place.top) + y;
    if (row < place.y0 || row >= place.y1 || place.x0 >= place.x1)
        return;
    const std::size_t cy = static_cast<std::size_t>(row);
    unsigned char *out = pixelAt(canvas, place.x0, cy);
    std::size_t flag = cy * canvas.width + place.x0;
    const std::uint8_t *in = indices + (place.x0 - place.left);
    for (unsigned x = place.x0; x < place.x1; ++x, ++in, out += 3, ++flag) {
        if (*in == transparent)
            continue;
        if (*in < entries) {
            const GifColour &c = table[*in];
            out[0] = c.blue;
            out[1] = c.green;
            out[2] = c.red;
        } else {
            out[0] = out[1] = out[2] = 0;
        }
        setClear(canvas, flag, false);
    }
}

void clearPlacement(GifCanvas &canvas, const GifPlacement &place)
{
    for (std::size_t y = place.y0; y < place.y1; ++y) {
        std::memset(pixelAt(canvas, place.x0, y), 0, 3 * std::size_t(place.x1 - place.x0));
        for (std::size_t x = place.x0; x < place.x1; ++x)
            setClear(canvas, y * canvas.width + x, true);
    }
}

void savePlacement(GifCanvas &canvas, const GifPlacement &place)
{
    const std::size_t w = place.x1 - place.x0;
    canvas.savedColours.resize(3 * w * (place.y1 - place.y0));
    canvas.savedClear.resize(w * (place.y1 - place.y0));
    for (std::size_t y = place.y0; y < place.y1; ++y) {
        const std::size_t r = y - place.y0;
        std::memcpy(canvas.savedColours.data() + 3 * w * r, pixelAt(canvas, place.x0, y), 3 * w);
        for (std::size_t x = 0; x < w; ++x)
            canvas.savedClear[r * w + x] = canvas.clear[y * canvas.width + place.x0 + x];
    }
}

void restorePlacement(GifCanvas &canvas, const GifPlacement &place)
{
    const std::size_t w = place.x1 - place.x0;
    for (std::size_t y = place.y0; y < place.y1; ++y) {
        const std::size_t r = y - place.y0;
        std::memcpy(pixelAt(canvas, place.x0, y), canvas.savedColours.data() + 3 * w * r, 3 * w);
        for (std::size_t x = 0; x < w; ++x)
            setClear(canvas, y * canvas.width + place.x0 + x, canvas.savedClear[r * w + x]);
    }
    canvas.savedColours.clear();
    canvas.savedClear.clear();
}
