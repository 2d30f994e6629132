// Reads an LBM held in memory and builds the copy that the library's TGA
// decoder reads safely: an uncompressed TGA, top row first (tga_copy.h), of
// 8-bit indices over all 256 map entries or of 24-bit colours
// (lbm_layouts.h). The library's own LBM reader never sees the file.
//
// Reads one FORM ILBM or FORM PBM: BMHD, CMAP, CAMG and (in an ILBM) DCOL
// in any order before BODY, other chunks skipped, every chunk padded to an
// even length, chunks after BODY ignored. BODY is uncompressed or ByteRun1,
// each plane of each row packed on its own. A PBM's rows may
// be padded to an even width (as its first writer saves them), to a
// multiple of 16 pixels, or not at all: the one of these under which BODY
// holds the rows with the fewest bytes over (exactly, in most files), the
// first of them on a tie. Bytes after the picture's data are ignored.
//
// Refuses a file that is no FORM ILBM or PBM (other IFF forms and lists:
// sound, text, animation), a chunk longer than what is left of its FORM or
// of the file (a FORM longer than the file is read to the file's end), no
// BMHD of 20 bytes before BODY, no BODY, a
// picture size outside the readers' limits, a DCOL whose counts are not
// read, a compression other than 0 and 1, a plane count not read, a PBM
// with a mask plane (no reader knows where
// it would lie), a ByteRun1 run that crosses the end of its row, and a BODY
// that ends before the last row.
//
// Transparency reaches no pixel of the copy: an ILBM's mask plane (masking
// 1, a 0 bit is transparent) and BMHD's transparent colour (masking 2: the
// pixels of that stored value, but in deep and direct pictures) say which
// pixels are transparent, and are always meant: a picture transparent at
// every pixel is all mask colour. The alpha planes of a 32-plane ILBM are
// dropped.
#pragma once

#include <vector>

#include "lbm_layouts.h"

// Why a file is refused, in the order the reader looks: the first that fails
// names it. For the tests and the fuzzing harness; users see only that the
// file cannot be loaded.
enum class LbmRefusal {
    none,         // accepted
    notLbm,       // no FORM ILBM or FORM PBM at the start (another IFF form, a list, no IFF file)
    chunkLength,  // a chunk longer than what is left of the FORM or the file
    noHeader,     // BODY before any BMHD of 20 bytes
    noBody,       // the FORM ends without a BODY
    pictureSize,  // zero width or height, or outside the readers' limits
    directColour, // a DCOL whose counts are not each 1 to 16, adding up to the planes
    planes,       // a plane count not read (a PBM's other than 8; over 24 with a DCOL)
    compression,  // neither 0 (none) nor 1 (ByteRun1)
    pbmMask,      // a PBM with a mask plane
    // Found only by walking BODY, before the copy is begun:
    runPastRow,   // a ByteRun1 run that crosses the end of its row
    bodyCut,      // BODY ends before the last row
};

// The enumerator's name, for reports.
const char *refusalName(LbmRefusal reason);

// The reader of reader.h.
LbmRefusal parseLbm(const std::vector<unsigned char> &file, LbmHeader &header);

struct Transparency;

// The copy (above), and transparent where it is transparent (transparency.h).
LbmRefusal copyLbm(const LbmHeader &header, const std::vector<unsigned char> &file, std::vector<unsigned char> &copy,
                   Transparency &transparent);
