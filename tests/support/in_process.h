// Loads a fixture through the tool's own loading path inside the test
// process, for the reader tables.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "reader.h"

struct Loaded {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // top row first
};

// Starts the library once, as the tool does, at the tool's working depth.
void startLibraryForTests();

// Writes bytes to a temporary file named with ext and loads it; nullopt when
// the tool refuses it or the library cannot load it.
// A working palette as a run leaves it after other files: full of a colour
// that no fixture uses, which any colour not taken from the file shows.
struct RGB;
void fillForeignPalette(RGB *palette);

// The size and pixels of a picture the library holds.
struct BITMAP;
Loaded loadedFrom(BITMAP *picture);

std::optional<Loaded> loadThroughTool(const Bytes &bytes, const std::string &ext);
std::optional<Loaded> loadFileThroughTool(const std::string &path);

// One row of a reader table: a file and what the tool must make of it.
struct ReaderVerdict {
    std::string name;
    std::string ext;
    Bytes file;
    bool loads = false;
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // top row first
    // For a refusal that names its reason: the reason the format's own reader
    // gives for a file, and the one it must give for this one (empty: none named).
    std::function<std::string(const Bytes &)> reasonOf;
    std::string reason;
};
// Names the row in test output (instead of a dump of its bytes).
void PrintTo(const ReaderVerdict &row, std::ostream *os);
ReaderVerdict refusedAs(std::string name, std::string ext, Bytes file);
// A refusal for which a reader (reader.h: readFile<parseX, copyX>, its
// refusalName declared) must give reason. The reason is asserted
// in-process, beside the verdict: a program says only that the file is not
// found. refusedBecause takes a file's reason from reasonOf; refusedFor from
// the reader itself.
template <typename Refusal, typename ReasonOf>
ReaderVerdict refusedBecause(std::string name, std::string ext, Bytes file, ReasonOf reasonOf, Refusal reason)
{
    ReaderVerdict row = refusedAs(std::move(name), std::move(ext), std::move(file));
    row.reasonOf = [reasonOf](const Bytes &f) { return std::string(refusalName(reasonOf(f))); };
    row.reason = refusalName(reason);
    return row;
}
template <typename Refusal>
ReaderVerdict refusedFor(std::string name, std::string ext, Bytes file,
                         Refusal (*read)(const Bytes &, Bytes &, Transparency &), Refusal reason)
{
    return refusedBecause(
        std::move(name), std::move(ext), std::move(file),
        [read](const Bytes &f) {
            Bytes copy;
            Transparency transparent;
            return read(f, copy, transparent);
        },
        reason);
}
ReaderVerdict loadedAs(std::string name, std::string ext, Bytes file, int width, int height, std::vector<Rgb> pixels);
// Loads the row's file and compares the outcome with the row; anything
// printed on standard error meanwhile is a failure too. For the
// Windows build (windowsBuild()) the program under test converts the file
// instead, and its output is compared.
::testing::AssertionResult givesVerdict(const ReaderVerdict &row);

// The name of a reader table's case: its row's.
std::string rowName(const ::testing::TestParamInfo<ReaderVerdict> &info);

// A reader table: the suite Suite (in the instantiation Files) of one case
// Test for each row that rows gives, named by the row, each asserting its
// verdict (givesVerdict).
#define READER_TABLE(Suite, Test, rows)                                                                                \
    class Suite : public ::testing::TestWithParam<ReaderVerdict> {};                                                   \
    TEST_P(Suite, Test) { EXPECT_TRUE(givesVerdict(GetParam())); }                                                     \
    INSTANTIATE_TEST_SUITE_P(Files, Suite, ::testing::ValuesIn(rows), rowName)

// The colours a palette image of these indices shows at the working depth.
std::vector<Rgb> shown(const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices);
