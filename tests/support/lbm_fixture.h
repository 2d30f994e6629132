// A small ILBM and PBM writer for test fixtures: a row says "5 planes,
// ByteRun1, these indices", and the writer lays out the planes and chunks.
#pragma once

#include <optional>
#include <string>

#include "bmp_fixture.h"

// Any LBM: FORM, then BMHD, CMAP, CAMG, the chunks of before, BODY, the
// bytes of after; then trailer, past the FORM.
struct LbmFile {
    bool pbm = false;                    // FORM PBM (a byte a pixel) instead of ILBM
    int width = 0, height = 0;
    std::uint8_t planes = 8;
    std::uint8_t masking = 0;            // 1: rows carry a mask plane
    std::uint8_t compression = 0;        // 1: ByteRun1
    std::uint16_t transparentColour = 0;
    std::optional<std::vector<Rgb>> cmap;
    std::optional<std::uint32_t> camg;
    Bytes rows;                          // stored rows unpacked; packed plane row by plane row when compression is 1
    std::optional<Bytes> body;           // BODY exactly as stored, in place of rows
    std::vector<Bytes> before;           // whole chunks between the header chunks and BODY
    Bytes after;                         // inside the FORM, after BODY
    Bytes trailer;                       // after the FORM
};
Bytes makeLbm(const LbmFile &fields);

// A chunk of the given four-letter name, padded to an even length.
Bytes iffChunk(const std::string &id, const Bytes &data);
// "FORM", its length, the type, the chunks.
Bytes iffForm(const std::string &type, const std::vector<Bytes> &chunks);
Bytes bmhdChunk(const LbmFile &fields);
Bytes cmapChunk(const std::vector<Rgb> &colours);

// ILBM rows: each value's bit p in plane p, every plane of a row padded to a
// 16-bit word; with a mask, a plane of mask bits (non-zero: 1) after each
// row's colour planes.
Bytes ilbmRows(const std::vector<std::uint32_t> &values, int width, int height, unsigned planes,
               const std::vector<std::uint8_t> &mask = {});
Bytes ilbmRows(const std::vector<std::uint8_t> &indices, int width, int height, unsigned planes,
               const std::vector<std::uint8_t> &mask = {});
// The values of a deep ILBM: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
std::vector<std::uint32_t> deepValues(const std::vector<Rgb> &pixels, const std::vector<std::uint8_t> &alpha = {});
// The values of a direct-colour ILBM whose DCOL gives these bits of red,
// green and blue: each pixel's red in the lowest bits, then green, then blue.
struct DirectPixel {
    std::uint32_t red, green, blue;
};
std::vector<std::uint32_t> directValues(const std::vector<DirectPixel> &pixels, const unsigned bits[3]);
// A DCOL chunk of these bits of red, green and blue.
Bytes dcolChunk(unsigned red, unsigned green, unsigned blue);
// PBM rows of rowBytes bytes each: the indices, then zeros.
Bytes pbmRows(const std::vector<std::uint8_t> &indices, int width, int height, int rowBytes);
// ByteRun1, each part of partBytes bytes packed on its own.
Bytes byteRun1(const Bytes &stored, size_t partBytes);
