// The interactive mode, run as a user would: a base name and a first number
// on standard input, frames in the current folder, outputs in temp/.
#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "texts.h"
#include "tool_run.h"

namespace {

// Drives the interactive conversion from end to end. A test fills a fresh folder with bitmaps,
// passes the name, the first number and further answers as one input text, then compares the
// printed text, the exit status and what is left in temp/. Expected pixels are worked out from the
// source colours, through through16 for 24-bit frames and paletteThrough16 for palette frames, so
// that an output can be traced to its source. Files that stand in the way, such as old outputs,
// must be written before the run starts. The tests share only constants and helpers without state,
// so their order is free, and the parameterised suites take a new rule as a new row.
const std::string dialogue = intro + numberPrompt;

// A 2x2 frame of one colour, so that each output tells which source it came from.
Bytes solid(Rgb c) { return bmp24(2, 2, {c, c, c, c}); }
// Hashes the file name (h * 31 + byte, starting at 7) and uses the three lowest bytes as the
// colour. The name "a" gives 7 * 31 + 97 = 314, so the colour is {58, 1, 0}. Unsigned arithmetic
// wraps, so long names are fine, and the same name gives the same colour when the test later works
// out what to expect.
Rgb colourFor(const std::string &name)
{
    unsigned h = 7;
    // The cast keeps bytes above 127, as in the UTF-8 names below, from turning negative where
    // char is signed, so the colour does not depend on the platform.
    for (char ch : name)
        h = h * 31 + static_cast<unsigned char>(ch);
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h >> 16)};
}
// The sources made by solid() are 24-bit, so the colour to expect is the one left after through16,
// not the colour that was written.
Rgb solidOutput(const std::string &source)
{
    return through16(colourFor(source));
}

TEST(Dialogue, ConvertsASequenceOfMixedFramesUntilTheFirstMissingNumber)
{
    TempDir dir;
    const auto pal = testPalette();
    // The widths 13 and 16 give 8-bit rows with and without padding to four bytes, and the last
    // argument differs from frame to frame so that the frames can be told apart.
    const auto idx1 = testIndices(13, 7, 1), idx2 = testIndices(16, 9, 2);
    const std::vector<Rgb> rgb3 = colours({{1, 2, 3}, {250, 128, 7}, {64, 200, 99}, {255, 255, 255}, {0, 0, 0},
                                           {17, 34, 51}, {8, 16, 32}, {33, 66, 99}},
                                          testIndices(5, 3, 3));
    writeFile(dir / "walk1.bmp", bmpRle8(13, 7, pal, idx1));
    writeFile(dir / "walk2.bmp", bmp8(16, 9, pal, idx2));
    writeFile(dir / "walk3.bmp", bmp24(5, 3, rgb3));

    const RunResult r = runTool(dir.path(), {}, "walk\n1\n");

    // With number 4 neither walk4.bmp nor walk04.bmp exists. The message names the second
    // candidate, the one with a single 0 put before the number.
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("walk04.bmp") + completed));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{"walk_dec1.bmp", "walk_dec2.bmp", "walk_dec3.bmp"}));
    // The first two frames have a palette and the third has none, so their expected colours come
    // from different helpers. Using one helper for all three would hide a mix-up of the two
    // conversions.
    std::vector<Rgb> want1, want2, want3;
    for (const Rgb &c : colours(pal, idx1))
        want1.push_back(paletteThrough16(c));
    for (const Rgb &c : colours(pal, idx2))
        want2.push_back(paletteThrough16(c));
    for (const Rgb &c : rgb3)
        want3.push_back(through16(c));
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec1.bmp", 13, 7, want1));
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec2.bmp", 16, 9, want2));
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec3.bmp", 5, 3, want3));
}

TEST(Dialogue, KeepsEveryChannelValueExactThroughTheWorkingDepth)
{
    TempDir dir;
    std::vector<Rgb> ramp;
    // Each channel takes all 256 values once: red rises, green falls, and blue is v * 7 cut to a
    // byte, which repeats nothing because 7 is odd. For v = 37 the blue is 259 - 256 = 3.
    for (int v = 0; v < 256; ++v)
        ramp.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 7)});
    writeFile(dir / "ramp0.bmp", bmp24(256, 1, ramp));
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;
    // Palette entry v is ramp colour v and pixel v has index v, so the second frame shows the same
    // picture as the first. Only the way the colours are stored differs.
    for (int v = 0; v < 256; ++v) {
        palette.push_back(ramp[static_cast<size_t>(v)]);
        indices.push_back(static_cast<std::uint8_t>(v));
    }
    writeFile(dir / "ramp1.bmp", bmp8(256, 1, palette, indices));

    // A blank parts name and number here and no line end follows, so the number is ended by the
    // end of the input.
    const RunResult r = runTool(dir.path(), {}, "ramp 0");

    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("ramp02.bmp") + completed));
    std::vector<Rgb> direct, viaPalette;
    for (const Rgb &c : ramp) {
        direct.push_back(through16(c));
        viaPalette.push_back(paletteThrough16(c));
    }
    EXPECT_TRUE(outputIs(dir / "temp/ramp_dec0.bmp", 256, 1, direct));
    EXPECT_TRUE(outputIs(dir / "temp/ramp_dec1.bmp", 256, 1, viaPalette));
}

// One row of the naming table. The files in sources are created, each in the colour of its own
// name, and input is the whole of standard input. The outputs are listed in the order of their
// numbers and stay empty when no frame is found.
struct NamingCase {
    // Becomes part of the test's name, so it may hold only ASCII letters, digits and underscores
    // and must not occur twice in the suite.
    const char *name;
    std::vector<std::string> sources;
    std::string input;
    std::vector<std::pair<std::string, std::string>> outputs;  // output in temp/ <- source it must show
    // The file named in the message that ends the run, which is the second candidate for the first
    // number without a frame.
    std::string missing;
};

class Naming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(Naming, FindsTheFramesTheNamingRulesDescribe)
{
    const NamingCase &c = GetParam();
    TempDir dir;
    for (const std::string &s : c.sources)
        writeFile(dir / s, solid(colourFor(s)));

    const RunResult r = runTool(dir.path(), {}, c.input);

    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound(c.missing) + completed));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> names;
    // Checking the colour, not just that the output exists, shows which candidate was read. With
    // both walk1.bmp and walk01.bmp present, the output must have the colour of walk1.bmp.
    for (const auto &[output, source] : c.outputs) {
        names.push_back(output);
        const Rgb want = solidOutput(source);
        EXPECT_TRUE(outputIs(dir / ("temp/" + output), 2, 2, {want, want, want, want})) << "from " << source;
    }
    // The rows follow the numbers, but the folder listing is compared in text order, where
    // walk_dec10.bmp comes before walk_dec8.bmp. Comparing the whole list also catches outputs
    // that should not be there.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listDir(dir / "temp"), names);
}

// For each number the plain name is tried first, then the name with one 0 in front of the number,
// whatever its length. So 12 leads to walk12.bmp and walk012.bmp, -2 to walk-2.bmp and
// walk0-2.bmp, and walk001.bmp is not found from 1 while walk010.bmp is found from 10. Output
// names carry the number without padding. A number that is absent, is text or does not fit counts
// as 0, and an empty input also gives the name "test".
INSTANTIATE_TEST_SUITE_P(
    Sequences, Naming,
    ::testing::Values(
        NamingCase{"FirstFrameMissing", {"walk2.bmp"}, "walk\n1\n", {}, "walk01.bmp"},
        NamingCase{"UnpaddedPastNine", {"walk8.bmp", "walk9.bmp", "walk10.bmp", "walk11.bmp"}, "walk\n8\n",
                   {{"walk_dec8.bmp", "walk8.bmp"}, {"walk_dec9.bmp", "walk9.bmp"}, {"walk_dec10.bmp", "walk10.bmp"},
                    {"walk_dec11.bmp", "walk11.bmp"}},
                   "walk012.bmp"},
        NamingCase{"PaddedToTwoThenUnpadded", {"walk08.bmp", "walk09.bmp", "walk10.bmp"}, "walk\n8\n",
                   {{"walk_dec8.bmp", "walk08.bmp"}, {"walk_dec9.bmp", "walk09.bmp"}, {"walk_dec10.bmp", "walk10.bmp"}},
                   "walk011.bmp"},
        NamingCase{"PaddedToThreeFromOne", {"walk001.bmp", "walk002.bmp"}, "walk\n1\n", {}, "walk01.bmp"},
        NamingCase{"PaddedToThreeFromTen", {"walk010.bmp", "walk011.bmp"}, "walk\n10\n",
                   {{"walk_dec10.bmp", "walk010.bmp"}, {"walk_dec11.bmp", "walk011.bmp"}}, "walk012.bmp"},
        NamingCase{"OnlyTheFallbackExists", {"walk07.bmp"}, "walk\n7\n", {{"walk_dec7.bmp", "walk07.bmp"}},
                   "walk08.bmp"},
        NamingCase{"GapEndsTheRun", {"walk1.bmp", "walk2.bmp", "walk4.bmp"}, "walk\n1\n",
                   {{"walk_dec1.bmp", "walk1.bmp"}, {"walk_dec2.bmp", "walk2.bmp"}}, "walk03.bmp"},
        NamingCase{"BothCandidatesFirstWins", {"walk1.bmp", "walk01.bmp"}, "walk\n1\n", {{"walk_dec1.bmp", "walk1.bmp"}},
                   "walk02.bmp"},
        NamingCase{"NegativeNumbers", {"walk0-2.bmp", "walk-1.bmp", "walk0.bmp"}, "walk\n-2\n",
                   {{"walk_dec-2.bmp", "walk0-2.bmp"}, {"walk_dec-1.bmp", "walk-1.bmp"}, {"walk_dec0.bmp", "walk0.bmp"}},
                   "walk01.bmp"},
        NamingCase{"BlanksInTheNameFeedTheNumber", {"walk3.bmp"}, "walk 3 trailing words\n", {{"walk_dec3.bmp", "walk3.bmp"}},
                   "walk04.bmp"},
        NamingCase{"NoInputAtAllUsesTest0", {"test0.bmp"}, "", {{"test_dec0.bmp", "test0.bmp"}}, "test01.bmp"},
        NamingCase{"NameWithoutLineEnd", {"walk0.bmp"}, "walk", {{"walk_dec0.bmp", "walk0.bmp"}}, "walk01.bmp"},
        NamingCase{"NumberThatIsText", {"walk0.bmp"}, "walk\nthree\n", {{"walk_dec0.bmp", "walk0.bmp"}}, "walk01.bmp"},
        NamingCase{"NumberOutOfRange", {"walk0.bmp"}, "walk\n99999999999\n", {{"walk_dec0.bmp", "walk0.bmp"}},
                   "walk01.bmp"},
        NamingCase{"LeadingZerosAndPlus", {"walk5.bmp"}, "walk\n+005\n", {{"walk_dec5.bmp", "walk5.bmp"}}, "walk06.bmp"},
        // Base names typed in other scripts than the user's code page; on
        // Windows the program runs in UTF-8, so they reach the files whole.
        NamingCase{"NameInChinese", {"走路1.bmp", "走路02.bmp"}, "走路\n1\n",
                   {{"走路_dec1.bmp", "走路1.bmp"}, {"走路_dec2.bmp", "走路02.bmp"}}, "走路03.bmp"},
        NamingCase{"NameInCyrillicAndGreek", {"бег_δρόμος7.bmp"}, "бег_δρόμος\n7\n",
                   {{"бег_δρόμος_dec7.bmp", "бег_δρόμος7.bmp"}}, "бег_δρόμος08.bmp"},
        NamingCase{"NameWithAccentsAndAnEmoji", {"Läufer🏃0.bmp"}, "Läufer🏃\n0\n",
                   {{"Läufer🏃_dec0.bmp", "Läufer🏃0.bmp"}}, "Läufer🏃01.bmp"}),
    [](const ::testing::TestParamInfo<NamingCase> &info) { return std::string(info.param.name); });

TEST(Dialogue, LargestNumberEndsWithTheCompletionTextAlone)
{
    // There is no frame after 2147483647, so there is nothing to report missing.
    TempDir dir;
    writeFile(dir / "walk2147483647.bmp", solid({9, 9, 9}));
    // The number is the largest a 32-bit int holds. A run that stepped past it would look for
    // another frame and report that one missing, which the text expected below does not allow.
    const RunResult r = runTool(dir.path(), {}, "walk\n2147483647\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + completed));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec2147483647.bmp"});
}

TEST(Dialogue, UnreadableFrameCountsAsMissing)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({1, 2, 3}));
    // These bytes exist under the right name but do not load as a bitmap. The search then goes on
    // to walk02.bmp, which is why the message names that file.
    writeFile(dir / "walk2.bmp", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    // A good frame behind the bad one: the run must end at number 2, not skip it, so no
    // walk_dec3.bmp may appear.
    writeFile(dir / "walk3.bmp", solid({1, 2, 3}));
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("walk02.bmp") + completed));
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec1.bmp"});
}

TEST(Dialogue, OnATerminalThePauseWaitsForOneKey)
{
    SKIP_ON_WINDOWS("there the pause is the command interpreter's, and the test needs a Unix terminal");
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
    const RunResult r = runOnTerminal(dir.path(), "walk\n1\n", "Press any key to continue . . . ", "x");
    EXPECT_EQ(r.status, 0);
    // A terminal shows line ends as CR LF; one key, with no Enter, ends the pause.
    EXPECT_NE(r.out.find("***Completed Successfully***\r\n\r\nPress any key to continue . . . "), std::string::npos) << r.out;
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec1.bmp"});
}

// A key that sends several bytes ends the pause like any other, and none of
// its bytes reach the shell, which would otherwise run them as a command.
struct KeyCase {
    const char *name;
    std::string bytes;
};

class KeyAtThePause : public ::testing::TestWithParam<KeyCase> {};

// Runs a one-frame conversion up to the pause, sends the bytes of the case and then looks at what
// was left unread. An arrow key sends three bytes, so a pause that took only the first would leave
// "[A" behind.
TEST_P(KeyAtThePause, EndsThePauseAndLeavesNothingOnTheTerminal)
{
    SKIP_ON_WINDOWS("there the pause is the command interpreter's, and the test needs a Unix terminal");
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
    const RunResult r = runOnTerminal(dir.path(), "walk\n1\n", "Press any key to continue . . . ", GetParam().bytes);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.pendingInput, "");
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec1.bmp"});
}

// The cases send one, three, five and three bytes. The last one ends in a line end, so its
// leftovers would be a complete command for a shell.
INSTANTIATE_TEST_SUITE_P(Keys, KeyAtThePause,
                         ::testing::Values(KeyCase{"Letter", "x"}, KeyCase{"ArrowUp", "\x1b[A"},
                                           KeyCase{"FunctionKeyFive", "\x1b[15~"},
                                           KeyCase{"SeveralLettersAtOnce", "ls\n"}),
                         [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// --- the overwrite question -------------------------------------------

struct OverwriteCase {
    const char *name;
    std::string answers;
    bool overwritten;
};

class Overwrite : public ::testing::TestWithParam<OverwriteCase> {};

// Any number other than zero means yes, negative ones included. Zero quits, and so does input that
// gives no number: the end of the input, a word, or a value out of range.
TEST_P(Overwrite, AsksBeforeReplacingAnOutputAndOnlyZeroOrNoAnswerQuits)
{
    const OverwriteCase &c = GetParam();
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({200, 100, 50}));
    // The old output has another colour than the source, so a kept file and a replaced one cannot
    // be confused.
    const Bytes old = solid({1, 1, 1});
    writeFile(dir / "temp/walk_dec1.bmp", old);

    const RunResult r = runTool(dir.path(), {}, "walk\n1\n" + c.answers);

    EXPECT_EQ(r.err, "");
    if (c.overwritten) {
        EXPECT_TRUE(
            printedThenPaused(r.out, dialogue + warning("temp/walk_dec1.bmp") + notFound("walk02.bmp") + completed));
        EXPECT_EQ(r.status, 0);
        const Rgb want = through16({200, 100, 50});
        EXPECT_TRUE(outputIs(dir / "temp/walk_dec1.bmp", 2, 2, {want, want, want, want}));
    } else {
        // Quitting at the question prints neither the completion text nor the pause, so the output
        // is compared whole and must stop right after the warning.
        EXPECT_EQ(r.out, nl(dialogue + warning("temp/walk_dec1.bmp")));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(readFile(dir / "temp/walk_dec1.bmp"), old);
    }
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec1.bmp"});
}

// 4294967297 is 2^32 + 1. Cut down to 32 bits it would be 1 and pass for a yes, so this row makes
// sure that it counts as no answer.
INSTANTIATE_TEST_SUITE_P(Answers, Overwrite,
                         ::testing::Values(OverwriteCase{"Zero", "0\n", false}, OverwriteCase{"ZeroPadded", " 00\n", false},
                                           OverwriteCase{"One", "1\n", true}, OverwriteCase{"Two", "2\n", true},
                                           OverwriteCase{"MinusFive", "-5\n", true},
                                           OverwriteCase{"EndOfInput", "", false},
                                           OverwriteCase{"NotANumber", "yes\n", false},
                                           OverwriteCase{"OutOfRange", "4294967297\n", false}),
                         [](const ::testing::TestParamInfo<OverwriteCase> &info) { return std::string(info.param.name); });

TEST(Dialogue, TwoNumbersOnOneLineAnswerTwoQuestions)
{
    TempDir dir;
    for (const char *n : {"walk1.bmp", "walk2.bmp"})
        writeFile(dir / n, solid({5, 6, 7}));
    writeFile(dir / "temp/walk_dec1.bmp", solid({1, 1, 1}));
    writeFile(dir / "temp/walk_dec2.bmp", solid({1, 1, 1}));
    // Answers are read number by number, not line by line: the first 1 on the last line allows
    // walk_dec1.bmp to be replaced, and the second does the same for walk_dec2.bmp.
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n1 1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + warning("temp/walk_dec1.bmp") + warning("temp/walk_dec2.bmp") +
                                             notFound("walk03.bmp") + completed));
    EXPECT_EQ(r.status, 0);
}

TEST(Dialogue, RestOfTheNumberLineIsNoAnswer)
{
    // "12abc" sets the number to 12; "abc" is then what the question reads.
    TempDir dir;
    writeFile(dir / "walk12.bmp", solid({5, 6, 7}));
    const Bytes old = solid({1, 1, 1});
    writeFile(dir / "temp/walk_dec12.bmp", old);
    // The 1 on the last line would allow the overwrite if the rest of the number line were
    // dropped. The run must end at "abc" without getting that far.
    const RunResult r = runTool(dir.path(), {}, "walk\n12abc\n1\n");
    EXPECT_EQ(r.out, nl(dialogue + warning("temp/walk_dec12.bmp")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(readFile(dir / "temp/walk_dec12.bmp"), old);
}

TEST(Dialogue, QuestionComesBeforeTheSourceLookup)
{
    TempDir dir;
    const Bytes old = solid({1, 1, 1});
    writeFile(dir / "temp/walk_dec1.bmp", old);
    // The last 1 agrees to the overwrite although there is no walk1.bmp to convert. Agreeing must
    // not touch the old output by itself, so its bytes are compared after the run.
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + warning("temp/walk_dec1.bmp") + notFound("walk01.bmp") + completed));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir / "temp/walk_dec1.bmp"), old);
}

TEST(Dialogue, UnloadableOutputIsReplacedWithoutAQuestion)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
    writeFile(dir / "temp/walk_dec1.bmp", Bytes{'j', 'u', 'n', 'k'});
    // The input holds no answer. If the question were asked, the run would meet the end of the
    // input, quit and leave the junk in place.
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notFound("walk02.bmp") + completed));
    const Rgb want = through16({5, 6, 7});
    EXPECT_TRUE(outputIs(dir / "temp/walk_dec1.bmp", 2, 2, {want, want, want, want}));
}

// --- failed writes ------------------------------------------------------

TEST(Dialogue, OutputFolderThatCannotBeMadeStopsTheRun)
{
    // The folder the name holds is made inside temp, unless a file is there.
    TempDir dir;
    writeFile(dir / "frames/walk1.bmp", solid({5, 6, 7}));
    // The second frame could be read, but its output would go to the same blocked folder. The
    // expected text holds one failure only, so the run must stop at the first.
    writeFile(dir / "frames/walk2.bmp", solid({5, 6, 7}));
    writeFile(dir / "temp/frames", Bytes{'k'});
    const RunResult r = runTool(dir.path(), {}, "frames/walk\n1\n");
    // A failed write still pauses, unlike a run ended at the overwrite question, but the
    // completion text is left out.
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notWritten("temp/frames/walk_dec1.bmp", "temp/frames is not a folder")));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"frames"});
    EXPECT_EQ(readFile(dir / "temp/frames"), Bytes{'k'});
}

TEST(Dialogue, RegularFileNamedTempStopsTheRun)
{
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
    // Here temp itself is the obstacle, so the reason names temp and not a folder inside it. The
    // file must survive with its content.
    writeFile(dir / "temp", Bytes{'x'});
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n");
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notWritten("temp/walk_dec1.bmp", "temp is not a folder")));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(readFile(dir / "temp"), Bytes{'x'});
}

TEST(Dialogue, FullDiskStopsTheRunAndLeavesNoPartialFile)
{
    SKIP_ON_WINDOWS("Windows has no file-size limit to make a write fail part way");
    TempDir dir;
    writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
    // The size comes from a 54-byte header and 40 rows of 40 * 3 = 120 bytes: 54 + 4800 = 4854.
    writeFile(dir / "walk2.bmp", bmp24(40, 40, std::vector<Rgb>(1600, Rgb{9, 8, 7})));
    writeFile(dir / "walk3.bmp", solid({5, 6, 7}));
    RunOptions limit;
    limit.fileSizeLimit = 1000;  // frame 1 (70 bytes) fits, frame 2 (4854 bytes) does not
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n", limit);
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + notWritten("temp/walk_dec2.bmp", "a file size limit is reached")));
    EXPECT_EQ(r.status, 255);
    // This list shows three things at once: the finished first output stays, nothing is left of
    // the second, and the third frame was not tried after the failure.
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec1.bmp"});
}

// The frames are the user's and are converted; that the run's outcome could
// not be reported shows in the status.
TEST(Dialogue, TextThatCannotBeWrittenFailsARunThatConvertsEveryFrame)
{
    SKIP_ON_WINDOWS("Windows has no device on which every write fails");
    // Standard output fails in two ways: on /dev/full it is open but each write reports a full
    // device, while a closed one has no open descriptor behind it.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "standard output closed" : "standard output on /dev/full");
        TempDir dir;
        writeFile(dir / "walk1.bmp", solid({5, 6, 7}));
        writeFile(dir / "walk2.bmp", solid({50, 60, 70}));
        writeFile(dir / "temp/walk_dec2.bmp", solid({1, 1, 1}));
        RunOptions options;
        options.closedOutput = closed;
        options.standardOutput = closed ? "" : "/dev/full";
        // The last 1 answers the question about walk_dec2.bmp. The answer must be read and obeyed
        // even though the question itself could not be printed, or the second frame would keep its
        // old colour.
        const RunResult r = runTool(dir.path(), {}, "walk\n1\n1\n", options);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(listDir(dir / "temp"), (std::vector<std::string>{"walk_dec1.bmp", "walk_dec2.bmp"}));
        EXPECT_TRUE(outputIs(dir / "temp/walk_dec1.bmp", 2, 2, std::vector<Rgb>(4, through16({5, 6, 7}))));
        EXPECT_TRUE(outputIs(dir / "temp/walk_dec2.bmp", 2, 2, std::vector<Rgb>(4, through16({50, 60, 70}))));
        // With no frame at all, only the texts are at stake.
        EXPECT_EQ(runTool(dir.path(), {}, "zz\n1\n", options).status, 255);
    }
}

TEST(Dialogue, FailedReplacementKeepsTheOldOutputWhole)
{
    SKIP_ON_WINDOWS("Windows has no file-size limit to make a write fail part way");
    TempDir dir;
    writeFile(dir / "walk1.bmp", bmp24(40, 40, std::vector<Rgb>(1600, Rgb{9, 8, 7})));
    const Bytes old = solid({1, 1, 1});
    writeFile(dir / "temp/walk_dec1.bmp", old);
    RunOptions limit;
    limit.fileSizeLimit = 1000;
    // The 1 allows the overwrite, so the write is really attempted and then fails: the new file
    // needs 4854 bytes and the limit is 1000.
    const RunResult r = runTool(dir.path(), {}, "walk\n1\n1\n", limit);
    EXPECT_TRUE(printedThenPaused(r.out, dialogue + warning("temp/walk_dec1.bmp") + notWritten("temp/walk_dec1.bmp", "a file size limit is reached")));
    EXPECT_EQ(r.status, 255);
    // The old bytes must survive a write that breaks off, so the output may be replaced only once
    // the new content is complete. Writing straight into the old file would fail here.
    EXPECT_EQ(readFile(dir / "temp/walk_dec1.bmp"), old);
    // Also rules out a half-written file left beside the output under another name.
    EXPECT_EQ(listDir(dir / "temp"), std::vector<std::string>{"walk_dec1.bmp"});
}

} // namespace
