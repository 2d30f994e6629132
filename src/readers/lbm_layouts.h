// The LBM pixel layouts we read, and how each becomes the picture that the
// library is handed: 8-bit indices with all 256 palette entries, or 24-bit
// colours.
//
// Read: FORM ILBM of 1 to 8 bit planes (plane p gives bit p of the index),
// with CAMG's display modes extra half-brite (6 planes: indices 32 to 63
// are colours 0 to 31 at half brightness) and hold-and-modify (3 to 8
// planes: the top two bits of a pixel pick a map colour or the channel of
// the pixel to its left that the rest replaces); ILBM of 24 planes (8 each
// of red, green and blue, least significant first) and 32 (8 more of alpha,
// which no output keeps); ILBM with a DCOL chunk, direct colour: planes of
// red, then green, then blue, each least significant first, at the counts
// DCOL gives (1 to 16 each, adding up to the planes, at most 24), each
// channel scaled as netpbm scales it (to the largest channel's range, then
// to 0..255, rounded both times). FORM PBM: a byte a pixel, 8 planes.
//
// Index colours: a file's map entries where it has them, black for the rest
// (never a colour from another file), grey levels over 0 to 255 when the
// file has no map at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the file says of its picture: BMHD, CMAP and CAMG as read, and
// where its BODY lies.
struct LbmHeader {
    bool chunky = false;                  // FORM PBM: a byte a pixel; otherwise ILBM bit planes
    unsigned width = 0, height = 0;       // pixels
    unsigned planes = 0;                  // colour planes (bits of a pixel)
    unsigned masking = 0;                 // 1: a mask plane follows each row's colour planes;
                                          // 2: transparentColour is see-through
    unsigned compression = 0;             // 0 none, 1 ByteRun1
    unsigned transparentColour = 0;       // an index, meant only when masking is 2
    std::uint32_t viewModes = 0;          // CAMG; 0 when the file has none
    bool direct = false;                  // a DCOL chunk: direct colour, of these bits each
    unsigned directBits[3] = {};          // red, green, blue
    const unsigned char *cmap = nullptr;  // red, green, blue a map entry; null when the file has no CMAP
    std::size_t cmapEntries = 0;
    const unsigned char *body = nullptr;  // BODY's data
    std::size_t bodyLength = 0;           // bytes
};

enum class LbmColours { indexed, extraHalfBrite, holdAndModify, deep, direct };

// True for the layouts listed above, but for a DCOL's own counts.
bool lbmLayoutRead(const LbmHeader &p);

// True when an ILBM's DCOL gives counts we read: each 1 to 16, adding up to
// the planes. (netpbm refuses the others, or fails on a count of 0.)
bool lbmDirectBitsRead(const LbmHeader &p);

LbmColours lbmColours(const LbmHeader &p);

// True when the copy is 24-bit colours: hold-and-modify, deep and direct pictures.
bool lbmCopyIsTrueColour(const LbmHeader &p);

// Bytes of one plane of one stored ILBM row: the width in whole 16-bit words.
std::size_t lbmPlaneBytes(const LbmHeader &p);

// Planes stored in each ILBM row: the colour planes and the mask plane.
unsigned lbmStoredPlanes(const LbmHeader &p);

// The palette of index pictures and of the colours hold-and-modify picks:
// 256 entries of red, green and blue.
void lbmCopyPalette(const LbmHeader &p, unsigned char out[768]);

// One stored ILBM row (lbmStoredPlanes planes of lbmPlaneBytes bytes, plane
// after plane) into width indices: the colour planes only.
void lbmRowIndices(const LbmHeader &p, const unsigned char *stored, unsigned char *out);

// One row of hold-and-modify indices into width colours of blue, green and
// red bytes; the row starts from black.
void lbmHoldAndModify(const LbmHeader &p, const unsigned char *indices, const unsigned char palette[768],
                      unsigned char *out);

// One stored row of a deep ILBM into width colours of blue, green and red bytes.
void lbmDeepRow(const LbmHeader &p, const unsigned char *stored, unsigned char *out);

// The 0..255 level of each value of each channel of a direct-colour picture.
struct LbmDirectLevels {
    std::vector<unsigned char> channel[3];  // red, green, blue: 2^bits entries each
};
void lbmDirectLevels(const LbmHeader &p, LbmDirectLevels &levels);

// One stored row of a direct-colour ILBM into width colours of blue, green and red bytes.
void lbmDirectRow(const LbmHeader &p, const unsigned char *stored, const LbmDirectLevels &levels, unsigned char *out);
