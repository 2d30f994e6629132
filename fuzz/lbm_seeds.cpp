// Writes the LBM fuzzer's seeds: a small picture in every layout read (ILBM
// of 1 to 8 planes, with a mask plane, extra half-brite, HAM6 and HAM8, 24
// and 32 planes; PBM in its three row paddings; with and without a map),
// uncompressed and ByteRun1. Built with the fuzzing harness.
#include <string>

#include "lbm_fixture.h"
#include "seed_file.h"

namespace {

// The harness reads the length of an input as what to mend (lbm_fuzz.cpp):
// bytes after the FORM bring it to the wanted remainder.
void save(const std::string &path, const Bytes &bytes, std::size_t remainder)
{
    writeSeedMending(path, bytes, remainder);
}

std::vector<Rgb> mapOf(std::size_t n)
{
    std::vector<Rgb> m;
    for (std::size_t i = 0; i < n; ++i)
        m.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11), static_cast<std::uint8_t>(i * 3)});
    return m;
}

std::vector<std::uint32_t> values(int count, unsigned bits)
{
    std::vector<std::uint32_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back(static_cast<std::uint32_t>(i * 40503u + i / 3) & static_cast<std::uint32_t>((std::uint64_t(1) << bits) - 1));
    return v;
}

LbmFile ilbm(unsigned planes, std::size_t mapEntries)
{
    LbmFile s;
    s.width = 19;
    s.height = 3;
    s.planes = static_cast<std::uint8_t>(planes);
    if (mapEntries > 0)
        s.cmap = mapOf(mapEntries);
    s.rows = ilbmRows(values(19 * 3, planes), 19, 3, planes);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    std::vector<std::pair<std::string, LbmFile>> seeds;
    for (unsigned planes = 1; planes <= 8; ++planes)
        seeds.push_back({"ilbm" + std::to_string(planes), ilbm(planes, std::size_t(1) << planes)});
    seeds.push_back({"ilbm4-nomap", ilbm(4, 0)});
    seeds.push_back({"ilbm5-shortmap", ilbm(5, 3)});
    LbmFile mask = ilbm(3, 8);
    mask.masking = 1;
    mask.rows = ilbmRows(values(19 * 3, 3), 19, 3, 3, std::vector<std::uint8_t>(19 * 3, 1));
    seeds.push_back({"ilbm3-mask", mask});
    LbmFile ehb = ilbm(6, 32);
    ehb.camg = 0x80;
    seeds.push_back({"ilbm-ehb", ehb});
    LbmFile ham6 = ilbm(6, 16);
    ham6.camg = 0x800;
    seeds.push_back({"ilbm-ham6", ham6});
    LbmFile ham8 = ilbm(8, 64);
    ham8.camg = 0x800;
    seeds.push_back({"ilbm-ham8", ham8});
    for (unsigned planes : {24u, 32u})
        seeds.push_back({"ilbm" + std::to_string(planes), ilbm(planes, 0)});
    // Direct colour: DCOL's counts of red, green and blue planes.
    for (const auto &bits : {std::vector<unsigned>{4, 4, 4}, {5, 6, 5}, {10, 10, 4}, {2, 2, 2}}) {
        const unsigned planes = bits[0] + bits[1] + bits[2];
        LbmFile s = ilbm(planes, 0);
        s.before = {dcolChunk(bits[0], bits[1], bits[2])};
        seeds.push_back({"ilbm-direct" + std::to_string(bits[0]) + std::to_string(bits[1]) + std::to_string(bits[2]), s});
    }
    LbmFile directMask = ilbm(12, 0);
    directMask.before = {dcolChunk(4, 4, 4)};
    directMask.masking = 1;
    directMask.rows = ilbmRows(values(19 * 3, 12), 19, 3, 12, std::vector<std::uint8_t>(19 * 3, 1));
    seeds.push_back({"ilbm-direct444-mask", directMask});
    LbmFile keyed = ilbm(8, 256);
    keyed.masking = 2;
    keyed.transparentColour = 7;
    seeds.push_back({"ilbm8-transparent-colour", keyed});
    for (int rowBytes : {20, 32, 19}) {
        LbmFile s;
        s.pbm = true;
        s.width = 19;
        s.height = 3;
        s.cmap = mapOf(256);
        std::vector<std::uint8_t> idx;
        for (std::uint32_t v : values(19 * 3, 8))
            idx.push_back(static_cast<std::uint8_t>(v));
        s.rows = pbmRows(idx, 19, 3, rowBytes);
        seeds.push_back({"pbm-rows" + std::to_string(rowBytes), s});
    }
    for (auto &[name, s] : seeds)
        for (std::uint8_t compression : {0, 1}) {
            s.compression = compression;
            const std::string path = dir + "/" + name + (compression ? "-byterun1" : "");
            save(path + ".lbm", makeLbm(s), 0);
            save(path + "-mended.lbm", makeLbm(s), 1);
        }
    return 0;
}
