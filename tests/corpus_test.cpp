// Every file of the shared test corpus, loaded one after another in one
// process through the tool's loading path: no file may crash it or spoil the
// next load, and each verdict must match the reviewed table below. Skips
// (status 77) when the corpus is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "in_process.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

const std::string corpus = SPRITECONV_CORPUS;

// Files of one group show the same picture once loaded. "refused" files
// must not load. Files that load but are damaged belong to no group ("").
const std::map<std::string, std::string> expected = {
    {"bmpsuite/g/pal1.bmp", "pal1"}, {"bmpsuite/g/pal1bg.bmp", ""}, {"bmpsuite/g/pal1wb.bmp", "pal1"},
    {"bmpsuite/g/pal4.bmp", "pal4"}, {"bmpsuite/g/pal4rle.bmp", "pal4"}, {"bmpsuite/g/pal4gs.bmp", ""},
    {"bmpsuite/g/pal8.bmp", "pal8"}, {"bmpsuite/g/pal8-0.bmp", "pal8"}, {"bmpsuite/g/pal8os2.bmp", "pal8"},
    {"bmpsuite/g/pal8rle.bmp", "pal8"}, {"bmpsuite/g/pal8topdown.bmp", "pal8"}, {"bmpsuite/g/pal8v4.bmp", "pal8"},
    {"bmpsuite/g/pal8v5.bmp", "pal8"}, {"bmpsuite/g/pal8gs.bmp", ""}, {"bmpsuite/g/pal8nonsquare.bmp", ""},
    {"bmpsuite/g/pal8w124.bmp", ""}, {"bmpsuite/g/pal8w125.bmp", ""}, {"bmpsuite/g/pal8w126.bmp", ""},
    {"bmpsuite/g/rgb16.bmp", "rgb16"}, {"bmpsuite/g/rgb16bfdef.bmp", "rgb16"}, {"bmpsuite/g/rgb16-565.bmp", "rgb565"},
    {"bmpsuite/g/rgb16-565pal.bmp", "rgb565"}, {"bmpsuite/g/rgb24.bmp", "rgb24"}, {"bmpsuite/g/rgb24pal.bmp", "rgb24"},
    {"bmpsuite/g/rgb32.bmp", "rgb24"}, {"bmpsuite/g/rgb32bfdef.bmp", "rgb24"},
    // Bit fields with red in the top byte and green in bits 4 to 11, repacked before the library sees them.
    {"bmpsuite/g/rgb32bf.bmp", "rgb24"},
};

std::string verdictFor(const std::string &relative, const std::map<std::string, std::string> &table)
{
    auto it = table.find(relative);
    return it == table.end() ? "?" : it->second;
}

// Damaged and crafted files: loaded (what they hold) or refused.
const std::map<std::string, std::string> damaged = {
#include "corpus_verdicts.inc"
};

TEST(Corpus, EveryFileGetsItsReviewedVerdictAndNothingBreaks)
{
    std::map<std::string, Loaded> groups;
    std::vector<std::string> files;
    for (const char *folder : {"bmpsuite/g", "bmpsuite/b", "crashers"})
        for (const auto &entry : fs::directory_iterator(corpus + "/" + folder))
            if (entry.path().extension() != ".md")
                files.push_back(std::string(folder) + "/" + entry.path().filename().string());
    std::sort(files.begin(), files.end());
    for (const std::string &relative : files) {
        const bool good = relative.rfind("bmpsuite/g/", 0) == 0;
        const std::string want = verdictFor(relative, good ? expected : damaged);
        const auto got = loadFileThroughTool(corpus + "/" + relative);
        SCOPED_TRACE(relative);
        if (want == "refused") {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        if (!got) {
            ADD_FAILURE() << "refused, but the table says " << want;
            continue;
        }
        EXPECT_NE(want, "?") << "not in the table; it loads as " << got->width << "x" << got->height;
        if (want.empty() || want == "loaded" || want == "?")
            continue;
        auto [it, first] = groups.emplace(want, *got);
        if (!first) {
            EXPECT_EQ(got->width, it->second.width);
            EXPECT_EQ(got->height, it->second.height);
            EXPECT_TRUE(got->pixels == it->second.pixels) << "differs from the rest of group " << want;
        }
    }
}

// Names that are none of our extensions but read as theirs in UTF-8: a
// stray byte after the extension, an overlong first letter, an overlong dot.
std::vector<std::string> lookAlikes(const std::string &stem, const std::string &ext)
{
    const unsigned char first = static_cast<unsigned char>(ext[0]);
    const std::string overlong{static_cast<char>(0xC0 | first >> 6), static_cast<char>(0x80 | (first & 0x3F))};
    return {stem + "." + ext + "\x80", stem + "." + overlong + ext.substr(1), stem + "\xC0\xAE" + ext};
}

TEST(Corpus, CrashersUnderLookAlikeNamesLoadNothing)
{
    TempDir dir;
    for (const auto &entry : fs::directory_iterator(corpus + "/crashers")) {
        const fs::path &file = entry.path();
        if (file.extension() == ".md" || file.extension().string().size() < 2)
            continue;
        for (const std::string &name : lookAlikes(file.stem().string(), file.extension().string().substr(1))) {
            fs::create_symlink(file, dir / name);
            SCOPED_TRACE(file.filename().string());
            EXPECT_FALSE(loadFileThroughTool(dir / name).has_value());
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!fs::is_directory(corpus + "/bmpsuite/g") || !fs::is_directory(corpus + "/crashers")) {
        std::printf("corpus not found at %s: skipped\n", corpus.c_str());
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
