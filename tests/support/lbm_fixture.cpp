/*
 * Builds IFF picture files in memory, with numbers stored high byte first. A test turns pixel
 * values into unpacked rows with ilbmRows or pbmRows and hands them to makeLbm in LbmFile. makeLbm
 * packs the rows if asked, wraps each part as a chunk with iffChunk, and lets iffForm measure and
 * join them. Fields go into the file as given, without being checked against each other, so a test
 * can also describe a file that contradicts itself.
 */
#include "lbm_fixture.h"

#include <algorithm>

namespace {

void be16(Bytes &v, unsigned x)
{
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
}

void be32(Bytes &v, std::uint32_t x)
{
    be16(v, x >> 16);
    be16(v, x & 0xFFFF);
}

void append(Bytes &to, const Bytes &from) { to.insert(to.end(), from.begin(), from.end()); }

// Rounds a plane row up to whole 16-bit words: width 16 takes 2 bytes, width 17 takes (17 + 15) /
// 16 * 2 = 4.
size_t planeBytes(int width) { return (static_cast<size_t>(width) + 15) / 16 * 2; }

} // namespace

Bytes iffChunk(const std::string &id, const Bytes &data)
{
    Bytes c(id.begin(), id.end());
    be32(c, static_cast<std::uint32_t>(data.size()));
    append(c, data);
    // The length above leaves out the pad byte: 3 data bytes are stated as 3 but make a chunk of
    // 12 bytes. The FORM's length does count it, since iffForm measures whole chunks.
    if (data.size() % 2)
        c.push_back(0);
    return c;
}

Bytes iffForm(const std::string &type, const std::vector<Bytes> &chunks)
{
    Bytes inside(type.begin(), type.end());
    for (const Bytes &c : chunks)
        append(inside, c);
    Bytes f{'F', 'O', 'R', 'M'};
    // The length covers the type and the chunks but not the 8 bytes of "FORM" and the length
    // itself.
    be32(f, static_cast<std::uint32_t>(inside.size()));
    append(f, inside);
    return f;
}

Bytes bmhdChunk(const LbmFile &s)
{
    Bytes d;
    be16(d, static_cast<unsigned>(s.width));
    be16(d, static_cast<unsigned>(s.height));
    be32(d, 0);  // position
    d.insert(d.end(), {s.planes, s.masking, s.compression, 0});
    be16(d, s.transparentColour);
    d.insert(d.end(), {10, 11});  // pixel aspect
    // The page size repeats the picture size, which brings the header to its 20 bytes.
    be16(d, static_cast<unsigned>(s.width));
    be16(d, static_cast<unsigned>(s.height));
    return iffChunk("BMHD", d);
}

Bytes cmapChunk(const std::vector<Rgb> &colours)
{
    Bytes d;
    for (const Rgb &c : colours)
        d.insert(d.end(), {c.r, c.g, c.b});
    return iffChunk("CMAP", d);
}

Bytes makeLbm(const LbmFile &s)
{
    std::vector<Bytes> chunks{bmhdChunk(s)};
    if (s.cmap)
        chunks.push_back(cmapChunk(*s.cmap));
    if (s.camg) {
        Bytes d;
        be32(d, *s.camg);
        chunks.push_back(iffChunk("CAMG", d));
    }
    chunks.insert(chunks.end(), s.before.begin(), s.before.end());
    Bytes body = s.rows;
    // A given body wins over rows and is stored unpacked whatever compression says. Otherwise
    // compression 1 packs row by row, so that no run crosses into the next row; for a PBM the row
    // length comes from rows and height, with max guarding the division when height is 0. Other
    // compression numbers reach the header while the rows stay as they are.
    if (s.body)
        body = *s.body;
    else if (s.compression == 1)
        body = byteRun1(s.rows, s.pbm ? s.rows.size() / static_cast<size_t>(std::max(s.height, 1)) : planeBytes(s.width));
    chunks.push_back(iffChunk("BODY", body));
    // Joined as raw bytes without a chunk header, yet counted in the FORM's length; the trailer is
    // added once that length is fixed.
    chunks.push_back(s.after);
    Bytes f = iffForm(s.pbm ? "PBM " : "ILBM", chunks);
    append(f, s.trailer);
    return f;
}

Bytes ilbmRows(const std::vector<std::uint32_t> &values, int width, int height, unsigned planes,
               const std::vector<std::uint8_t> &mask)
{
    const size_t w = static_cast<size_t>(width), bytes = planeBytes(width);
    Bytes out;
    for (size_t y = 0; y < static_cast<size_t>(height); ++y)
        for (unsigned p = 0; p < planes + (mask.empty() ? 0 : 1); ++p) {
            Bytes plane(bytes, 0);
            for (size_t x = 0; x < w; ++x) {
                // Value 5 (binary 101) sets its pixel in planes 0 and 2. The extra pass with p ==
                // planes writes the mask, so values and a non-empty mask both need width * height
                // entries.
                const bool set = p < planes ? (values[y * w + x] >> p) & 1 : mask[y * w + x] != 0;
                // The leftmost pixel is the high bit: x = 9 sets 0x40 in byte 1.
                if (set)
                    plane[x / 8] = static_cast<std::uint8_t>(plane[x / 8] | (0x80 >> (x % 8)));
            }
            append(out, plane);
        }
    return out;
}

Bytes ilbmRows(const std::vector<std::uint8_t> &indices, int width, int height, unsigned planes,
               const std::vector<std::uint8_t> &mask)
{
    return ilbmRows(std::vector<std::uint32_t>(indices.begin(), indices.end()), width, height, planes, mask);
}

std::vector<std::uint32_t> deepValues(const std::vector<Rgb> &pixels, const std::vector<std::uint8_t> &alpha)
{
    std::vector<std::uint32_t> v;
    for (size_t i = 0; i < pixels.size(); ++i)
        v.push_back(pixels[i].r | (pixels[i].g << 8) | (pixels[i].b << 16) |
                    (alpha.empty() ? 0u : std::uint32_t(alpha[i]) << 24));
    return v;
}

std::vector<std::uint32_t> directValues(const std::vector<DirectPixel> &pixels, const unsigned bits[3])
{
    // The third entry of bits isn't read, as nothing lies above blue. Bits 5, 6, 5 put green at
    // bit 5 and blue at bit 11, so the pixel 1, 2, 3 becomes 1 + 64 + 6144 = 6209. Components
    // aren't masked: one too wide for its bits runs into the next.
    std::vector<std::uint32_t> v;
    for (const DirectPixel &p : pixels)
        v.push_back(p.red | (p.green << bits[0]) | (p.blue << (bits[0] + bits[1])));
    return v;
}

Bytes dcolChunk(unsigned red, unsigned green, unsigned blue)
{
    return iffChunk("DCOL", {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue), 0});
}

Bytes pbmRows(const std::vector<std::uint8_t> &indices, int width, int height, int rowBytes)
{
    Bytes out;
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const auto row = indices.begin() + static_cast<long>(y * static_cast<size_t>(width));
        out.insert(out.end(), row, row + width);
        out.resize(out.size() + static_cast<size_t>(rowBytes - width), 0);
    }
    return out;
}

Bytes byteRun1(const Bytes &stored, size_t partBytes)
{
    Bytes out;
    // A part of no bytes would keep the loop below from advancing.
    if (partBytes == 0)
        return out;
    for (size_t start = 0; start < stored.size(); start += partBytes) {
        const size_t end = std::min(stored.size(), start + partBytes);
        for (size_t x = start; x < end;) {
            size_t run = 1;
            while (x + run < end && run < 128 && stored[x + run] == stored[x])
                ++run;
            // A run is stored as 257 - run and the byte: 3 gives 254, 128 gives 129. A pair stays
            // literal, as a run of two would save nothing.
            if (run >= 3) {
                out.push_back(static_cast<std::uint8_t>(257 - run));
                out.push_back(stored[x]);
                x += run;
                continue;
            }
            // Literal bytes up to the next run of three.
            size_t n = 0;
            // At n = 0 the loop can't stop, because a run of three at x was taken above, so n ends
            // at 1 or more and n - 1 can't wrap. The test against end keeps the look ahead inside
            // this part. The bytes 1 1 2 2 2 become 1, 1, 1 and then 254, 2.
            while (x + n < end && n < 128 &&
                   !(x + n + 2 < end && stored[x + n] == stored[x + n + 1] && stored[x + n] == stored[x + n + 2]))
                ++n;
            out.push_back(static_cast<std::uint8_t>(n - 1));
            out.insert(out.end(), stored.begin() + static_cast<long>(x), stored.begin() + static_cast<long>(x + n));
            x += n;
        }
    }
    return out;
}
