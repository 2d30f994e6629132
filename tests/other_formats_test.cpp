// TGA, PCX and LBM, the other formats a file list can name: a table of
// fixtures with their verdicts, then the binary converting them.
#include <gtest/gtest.h>

#include <functional>

#include "in_process.h"
#include "other_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

using FormatCase = ReaderVerdict;

FormatCase refused(std::string name, std::string ext, Bytes file) { return refusedAs(std::move(name), std::move(ext), std::move(file)); }
FormatCase loads(std::string name, std::string ext, Bytes file, int w, int h, std::vector<Rgb> pixels)
{
    return loadedAs(std::move(name), std::move(ext), std::move(file), w, h, std::move(pixels));
}

Bytes tga(TgaSpec s, const std::function<void(TgaSpec &)> &change = {})
{
    if (change)
        change(s);
    return makeTga(s);
}

const std::vector<Rgb> pic = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {17, 99, 201}, {250, 250, 250}, {3, 6, 9}};

std::vector<Rgb> through16All(const std::vector<Rgb> &v)
{
    std::vector<Rgb> out;
    for (const Rgb &c : v)
        out.push_back(through16(c));
    return out;
}

std::vector<FormatCase> cases()
{
    std::vector<FormatCase> t;
    const std::vector<Rgb> picShown = through16All(pic);  // 3x2

    TgaSpec rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.data = tgaPixels24(3, 2, pic);
    t.push_back(loads("Tga24", "tga", tga(rgb), 3, 2, picShown));
    t.push_back(loads("Tga24WithId", "tga", tga(rgb, [](TgaSpec &s) { s.id = "made by a test"; }), 3, 2, picShown));
    t.push_back(loads("Tga24TopDown", "tga", tga(rgb, [](TgaSpec &s) {
                          s.descriptor = 0x20;
                          s.data = tgaPixels24(3, 2, {pic[3], pic[4], pic[5], pic[0], pic[1], pic[2]});
                      }), 3, 2, picShown));
    t.push_back(loads("Tga32", "tga", tga(rgb, [](TgaSpec &s) {
                          s.bits = 32;
                          s.data.clear();
                          for (int i : {3, 4, 5, 0, 1, 2})
                              s.data.insert(s.data.end(), {pic[size_t(i)].b, pic[size_t(i)].g, pic[size_t(i)].r, 255});
                      }), 3, 2, picShown));
    t.push_back(loads("Tga16", "tga", tga(rgb, [](TgaSpec &s) {
                          s.bits = 16;
                          s.width = 2;
                          s.height = 1;
                          s.data = {0x1F, 0x7C, 0xE0, 0x03};  // red 31, then green 31 (5-5-5)
                      }), 2, 1, {through16({255, 0, 255}), through16({0, 255, 0})}));
    // RLE packets crossing the row end, as TGA 1.0 writers may store them.
    t.push_back(loads("Tga24RleAcrossRows", "tga", tga(rgb, [](TgaSpec &s) {
                          s.imageType = 10;
                          s.data = {0x83, 9, 8, 7, 0x01, 1, 2, 3, 4, 5, 6};  // run of 4, then 2 raw pixels
                      }), 3, 2, through16All({{7, 8, 9}, {3, 2, 1}, {6, 5, 4}, {7, 8, 9}, {7, 8, 9}, {7, 8, 9}})));
    t.push_back(loads("Tga24RleRawAcrossRows", "tga", tga(rgb, [](TgaSpec &s) {
                          s.imageType = 10;
                          s.data = {0x04, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0x80, 6, 6, 6};
                      }), 3, 2, through16All({{4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}})));
    t.push_back(loads("Tga24RleTruncatedIsZero", "tga", tga(rgb, [](TgaSpec &s) {
                          s.imageType = 10;
                          s.data = {0x81, 9, 9, 9, 0x83};
                      }), 3, 2, through16All({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {9, 9, 9}, {9, 9, 9}, {0, 0, 0}})));
    t.push_back(loads("Tga24ShortIsZero", "tga", tga(rgb, [](TgaSpec &s) { s.data.resize(9); }), 3, 2,
                      through16All({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, pic[3], pic[4], pic[5]})));

    const std::vector<Rgb> pal = testPalette();
    TgaSpec mapped;
    mapped.imageType = 1;
    mapped.mapType = 1;
    mapped.mapLength = static_cast<std::uint16_t>(pal.size());
    for (const Rgb &c : pal)
        mapped.map.insert(mapped.map.end(), {c.b, c.g, c.r});
    mapped.width = 4;
    mapped.height = 2;
    mapped.bits = 8;
    mapped.data = {5, 6, 7, 0, 1, 2, 3, 4};
    t.push_back(loads("TgaMapped", "tga", tga(mapped), 4, 2, shown(pal, {1, 2, 3, 4, 5, 6, 7, 0})));
    t.push_back(loads("TgaMappedRleAcrossRows", "tga", tga(mapped, [](TgaSpec &s) {
                          s.imageType = 9;
                          s.data = {0x85, 3, 0x01, 4, 5};
                      }), 4, 2, shown(pal, {3, 3, 4, 5, 3, 3, 3, 3})));
    t.push_back(loads("TgaMapped256", "tga", tga(mapped, [](TgaSpec &s) {
                          s.mapLength = 256;
                          s.map.resize(256 * 3, 0);
                      }), 4, 2, shown(pal, {1, 2, 3, 4, 5, 6, 7, 0})));
    t.push_back(loads("TgaGrey", "tga", tga(mapped, [](TgaSpec &s) {
                          s.imageType = 3;
                          s.mapType = 0;
                          s.mapLength = 0;
                          s.map.clear();
                          s.data = {0, 64, 128, 255, 10, 20, 30, 40};
                      }), 4, 2, shown({{10, 10, 10}, {20, 20, 20}, {30, 30, 30}, {40, 40, 40}, {0, 0, 0}, {64, 64, 64}, {128, 128, 128}, {255, 255, 255}},
                                      {0, 1, 2, 3, 4, 5, 6, 7})));

    t.push_back(refused("TgaMapOver256", "tga", tga(mapped, [](TgaSpec &s) {
                            s.mapLength = 300;
                            s.map.resize(300 * 3, 0);
                        })));
    t.push_back(refused("TgaMapEntryBits8", "tga", tga(mapped, [](TgaSpec &s) { s.mapEntryBits = 8; })));
    t.push_back(refused("TgaMapCutShort", "tga", tga(mapped, [](TgaSpec &s) { s.map.resize(5); s.data.clear(); })));
    t.push_back(refused("TgaWidthZeroRle", "tga", tga(rgb, [](TgaSpec &s) { s.width = 0; s.imageType = 10; })));
    t.push_back(refused("TgaHeightZero", "tga", tga(rgb, [](TgaSpec &s) { s.height = 0; })));
    t.push_back(refused("TgaSizeWraps", "tga", tga(rgb, [](TgaSpec &s) { s.width = 32768; s.height = 32768; s.bits = 32; })));
    for (std::uint8_t type : {0, 4, 5, 8, 12, 32, 33})
        t.push_back(refused("TgaImageType" + std::to_string(type), "tga", tga(rgb, [&](TgaSpec &s) { s.imageType = type; })));
    t.push_back(refused("TgaMapType2", "tga", tga(mapped, [](TgaSpec &s) { s.mapType = 2; })));
    t.push_back(refused("TgaMappedAt16Bits", "tga", tga(mapped, [](TgaSpec &s) { s.bits = 16; })));
    t.push_back(refused("TgaTrueColourAt8Bits", "tga", tga(rgb, [](TgaSpec &s) { s.bits = 8; })));
    t.push_back(refused("TgaTooShort", "tga", Bytes(10, 0)));
    t.push_back(refused("TgaNoPixelData", "tga", tga(rgb, [](TgaSpec &s) { s.data.clear(); })));
    t.push_back(refused("TgaMappedNoPixelData", "tga", tga(mapped, [](TgaSpec &s) { s.data.clear(); })));
    t.push_back(refused("TgaPixelsJustOverLimit", "tga", tga(mapped, [](TgaSpec &s) {
                            s.width = 1025;
                            s.height = 65535;
                            s.data.resize(1);
                        })));

    const std::vector<std::uint8_t> idx = testIndices(5, 3, 2);
    t.push_back(loads("Pcx8", "pcx", makePcx8(5, 3, pal, idx), 5, 3, shown(pal, idx)));
    t.push_back(loads("Pcx8WideLines", "pcx", makePcx8(5, 3, pal, idx, 8), 5, 3, shown(pal, idx)));
    t.push_back(loads("Pcx24", "pcx", makePcx24(3, 2, pic), 3, 2, picShown));
    t.push_back(refused("PcxLinesShorterThanWidth", "pcx", makePcx8(5, 3, pal, idx, 4)));
    t.push_back(refused("PcxHugeLines", "pcx", makePcx8(5, 3, pal, idx, 65535)));
    Bytes wrap = makePcx8(5, 3, pal, idx);
    wrap[8] = wrap[9] = wrap[10] = wrap[11] = 0xFF;
    wrap[66] = wrap[67] = 0xFF;
    t.push_back(refused("PcxSizeWraps", "pcx", wrap));
    Bytes backwards = makePcx8(5, 3, pal, idx);
    backwards[4] = 9;  // xmin past xmax
    t.push_back(refused("PcxWindowBackwards", "pcx", backwards));
    t.push_back(refused("PcxTooShort", "pcx", Bytes(100, 0)));
    const Bytes pcx8 = makePcx8(5, 3, pal, idx);
    t.push_back(refused("PcxHeaderOnly", "pcx", Bytes(pcx8.begin(), pcx8.begin() + 128)));
    Bytes overLimit(pcx8.begin(), pcx8.begin() + 129);
    overLimit[8] = 0xFE;  // xmax 65534
    overLimit[9] = 0xFF;
    overLimit[10] = 0x00;  // ymax 1024
    overLimit[11] = 0x04;
    overLimit[66] = overLimit[67] = 0xFF;  // 65535 bytes per line
    t.push_back(refused("PcxPixelsJustOverLimit", "pcx", overLimit));

    // A well-formed one-pixel PBM: the library's LBM reader is never used.
    Bytes lbm{'F', 'O', 'R', 'M', 0, 0, 0, 0x2E, 'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D', 0, 0, 0, 20,
              0, 1, 0, 1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1,
              'B', 'O', 'D', 'Y', 0, 0, 0, 2, 0, 0};
    t.push_back(refused("Lbm", "lbm", lbm));
    t.push_back(refused("LbmUpperCase", "LBM", lbm));
    return t;
}

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, GiveTheVerdictOfTheTable) { EXPECT_TRUE(givesVerdict(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Files, Formats, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FormatCase> &info) { return info.param.name; });

TEST(FormatsInAList, TgaAndPcxConvertUnderTheirOwnNames)
{
    TempDir dir;
    TgaSpec s;
    s.width = 3;
    s.height = 2;
    s.data = tgaPixels24(3, 2, pic);
    writeFile(dir / "src/walk.tga", makeTga(s));
    writeFile(dir / "src/walk.pcx", makePcx24(3, 2, pic));
    const RunResult r = runTool(dir.path(), {"src/", "walk.tga", "walk.pcx"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(outputIs(dir / "temp/walk.tga.bmp", 3, 2, through16All(pic)));
    EXPECT_TRUE(outputIs(dir / "temp/walk.pcx.bmp", 3, 2, through16All(pic)));
}

TEST(FormatsInAList, CraftedTgaEndsTheRunAsNotFound)
{
    TempDir dir;
    TgaSpec s;
    s.imageType = 1;
    s.mapType = 1;
    s.mapLength = 300;
    s.map.resize(900, 0x41);
    s.width = 2;
    s.height = 2;
    s.bits = 8;
    s.data = {0, 1, 2, 3};
    writeFile(dir / "src/bad.tga", makeTga(s));
    writeFile(dir / "src/after.bmp", bmp24(1, 1, {{1, 2, 3}}));
    const RunResult r = runTool(dir.path(), {"src/", "bad.tga", "after"}, "");
    EXPECT_EQ(r.out, nl(notFound("src/bad.tga.bmp")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
}

// Headers alone, claiming the largest pictures the old limits let through:
// each once cost the run between 0.6 and 3.4 GB of memory.
TEST(FormatsInAList, BareHeadersEndTheRunAsNotFound)
{
    Bytes bmp{'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 8, 1, 0, 24, 0};
    bmp.resize(54, 0);  // 1 x 134217728 at 24 bits, no compression
    const Bytes tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0xFF, 0xFF, 32, 0};  // 2048 x 65535 at 32 bits
    Bytes pcx{10, 5, 1, 8, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0x07};  // 65535 x 2048
    pcx.resize(128, 0);
    pcx[65] = 3;  // planes: 24 bits
    pcx[66] = pcx[67] = 0xFF;
    for (const auto &[name, file] : {std::pair<std::string, Bytes>{"bare.bmp", bmp}, {"bare.tga", tga}, {"bare.pcx", pcx}}) {
        TempDir dir;
        writeFile(dir / ("src/" + name), file);
        const RunResult r = runTool(dir.path(), {"src/", name}, "");
        SCOPED_TRACE(name);
        EXPECT_EQ(r.out, nl(notFound("src/" + name + ".bmp")));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{});
    }
}

// RLE packets whose count runs past the picture's last pixel: what is past
// it is dropped. Only a memory checker sees a packet written on past the
// end, so these rows are long (128 pixels) against a picture of 4 or 6.
TEST(TgaRlePastThePicture, IsCutAtTheLastPixel)
{
    TgaSpec rgb;
    rgb.imageType = 10;
    rgb.width = 3;
    rgb.height = 2;
    TgaSpec mapped;
    mapped.imageType = 9;
    mapped.mapType = 1;
    const std::vector<Rgb> pal = testPalette();
    mapped.mapLength = static_cast<std::uint16_t>(pal.size());
    for (const Rgb &c : pal)
        mapped.map.insert(mapped.map.end(), {c.b, c.g, c.r});
    mapped.width = 2;
    mapped.height = 2;
    mapped.bits = 8;
    Bytes raw128{0x7F};
    for (int i = 0; i < 128; ++i)
        raw128.insert(raw128.end(), {static_cast<std::uint8_t>(i), 2, 3});
    const std::vector<Rgb> grey9(6, through16({9, 9, 9}));
    const std::vector<FormatCase> rows = {
        loads("Tga24RunOf128", "tga", tga(rgb, [](TgaSpec &s) { s.data = {0xFF, 9, 9, 9}; }), 3, 2, grey9),
        loads("Tga24RunOf128AfterOnePixel", "tga", tga(rgb, [](TgaSpec &s) { s.data = {0x00, 1, 1, 1, 0xFF, 9, 9, 9}; }), 3, 2,
              through16All({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {1, 1, 1}, {9, 9, 9}, {9, 9, 9}})),
        loads("Tga24RawOf128", "tga", tga(rgb, [&](TgaSpec &s) { s.data = raw128; }), 3, 2,
              through16All({{3, 2, 3}, {3, 2, 4}, {3, 2, 5}, {3, 2, 0}, {3, 2, 1}, {3, 2, 2}})),
        loads("Tga32RunOf128", "tga", tga(rgb, [](TgaSpec &s) { s.bits = 32; s.data = {0xFF, 9, 9, 9, 255}; }), 3, 2, grey9),
        loads("TgaMappedRunOf128", "tga", tga(mapped, [](TgaSpec &s) { s.data = {0xFF, 5}; }), 2, 2, shown(pal, {5, 5, 5, 5})),
    };
    for (const FormatCase &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(givesVerdict(row));
    }
}

} // namespace
