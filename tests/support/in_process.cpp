/*
 * Checks reader table rows by loading each file and comparing the outcome with what the row
 * expects. givesVerdict first checks the refusal reason where a row has one, then either loads the
 * file inside the test process or, for the Windows build, runs the program on it. The in-process
 * path writes a temporary file, starts the image library on first use, copies the picture into a
 * Loaded and releases the bitmap. Standard error is redirected during that load, so that stray
 * output fails the row.
 */
#include "in_process.h"

#include <cstdio>
#include <functional>
#include <stdexcept>

#include <unistd.h>

#include "images.h"
#include "tool_run.h"

void startLibraryForTests()
{
    static bool started = false;
    if (started)
        return;
    if (!startImageLibrary())
        throw std::runtime_error("the image library does not start");
    useWorkingDepth();
    // Set only once startup has succeeded, so after a throw the next call tries again.
    started = true;
}

void fillForeignPalette(RGB *palette)
{
    for (int i = 0; i < PAL_SIZE; ++i)
        palette[i] = {63, 1, 62, 0};
}

Loaded loadedFrom(BITMAP *b)
{
    Loaded l;
    l.width = b->w;
    l.height = b->h;
    // The channel getters need the bitmap's own depth to unpack a pixel value.
    const int depth = bitmap_color_depth(b);
    // Rows go in the outer loop so that pixel (x, y) lands at y * width + x, the order in which
    // givesVerdict compares.
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) {
            const int c = getpixel(b, x, y);
            l.pixels.push_back({static_cast<std::uint8_t>(getr_depth(depth, c)),
                                static_cast<std::uint8_t>(getg_depth(depth, c)),
                                static_cast<std::uint8_t>(getb_depth(depth, c))});
        }
    return l;
}

std::optional<Loaded> loadFileThroughTool(const std::string &path)
{
    startLibraryForTests();
    RGB palette[PAL_SIZE];
    // Filled anew before each load, so that no colours from an earlier file can pass for this
    // one's.
    fillForeignPalette(palette);
    BITMAP *b = loadPicture(path, palette);
    if (!b)
        return std::nullopt;
    // The pixels are copied out before the bitmap is released; Loaded keeps no pointer to it.
    Loaded l = loadedFrom(b);
    releasePicture(b);
    return l;
}

std::optional<Loaded> loadThroughTool(const Bytes &bytes, const std::string &ext)
{
    // dir has to stay in scope until the load has returned, since the file lies inside it.
    TempDir dir;
    const std::string path = dir / ("fixture." + ext);
    writeFile(path, bytes);
    return loadFileThroughTool(path);
}

std::vector<Rgb> shown(const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &indices)
{
    std::vector<Rgb> out;
    // An index past the palette counts as black, so short palettes can be tested.
    for (std::uint8_t i : indices)
        out.push_back(paletteThrough16(i < palette.size() ? palette[i] : Rgb{}));
    return out;
}

void PrintTo(const ReaderVerdict &row, std::ostream *os) { *os << row.name; }

std::string rowName(const ::testing::TestParamInfo<ReaderVerdict> &info) { return info.param.name; }

ReaderVerdict refusedAs(std::string name, std::string ext, Bytes file)
{
    // The values follow the field order of ReaderVerdict, so a new field there must be matched
    // here and in loadedAs. The empty reasonOf makes givesVerdict skip the reason check;
    // refusedBecause fills it in afterwards.
    return {std::move(name), std::move(ext), std::move(file), false, 0, 0, {}, {}, {}};
}

ReaderVerdict loadedAs(std::string name, std::string ext, Bytes file, int width, int height, std::vector<Rgb> pixels)
{
    return {std::move(name), std::move(ext), std::move(file), true, width, height, std::move(pixels), {}, {}};
}

namespace {

// What load printed on standard error, where the tool never writes: libpng
// warns there about what our reader ought to have refused.
std::string standardErrorOf(const std::function<void()> &load)
{
    // Text already buffered must go to the real standard error, or it would be blamed on load.
    std::fflush(stderr);
    FILE *sink = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    if (!sink || saved < 0 || dup2(fileno(sink), STDERR_FILENO) < 0)
        throw std::runtime_error("cannot catch standard error");
    load();
    // Flushed again before the descriptor is restored, so that what load printed ends up in the
    // sink.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string printed;
    // The redirected writes moved the file position they share with sink, so reading has to go
    // back to the start.
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;)
        printed += static_cast<char>(c);
    std::fclose(sink);
    return printed;
}

// The same verdict from the program under test, in file-list mode: the row's
// file is src/fixture.<ext>; loaded, it becomes temp/fixture.<ext>.bmp. An
// extension may hold any byte, so the name is handed over as the host spells it.
::testing::AssertionResult programGivesVerdict(const ReaderVerdict &row)
{
    TempDir dir;
    const std::string name = "fixture." + row.ext;
    writeFile(dir / ("src/" + hostName(name)), row.file);
    const RunResult r = runTool(dir.path(), {"src/", hostName(name)}, "");
    if (!row.loads) {
        // A refusal needs both the status and the exact message, so a crash or another error does
        // not pass for one.
        if (r.status != 255 || r.out != nl("\n\nsrc/" + name + ".bmp not found.\n\n"))
            return ::testing::AssertionFailure()
                   << "expected a refusal, got status " << r.status << " and " << ::testing::PrintToString(r.out)
                   << ", on standard error " << ::testing::PrintToString(r.err);
        return ::testing::AssertionSuccess();
    }
    // A successful run must print nothing on standard output; standard error is quoted in the
    // failure but not compared.
    if (r.status != 0 || !r.out.empty())
        return ::testing::AssertionFailure()
               << "expected it to load, got status " << r.status << " and " << ::testing::PrintToString(r.out)
               << ", on standard error " << ::testing::PrintToString(r.err);
    return outputIs(dir / ("temp/" + hostName(name) + ".bmp"), row.width, row.height, row.pixels);
}

}  // namespace

::testing::AssertionResult givesVerdict(const ReaderVerdict &row)
{
    if (row.reasonOf) {
        // Done before the Windows branch, so the reason is checked in-process for that build too.
        const std::string reason = row.reasonOf(row.file);
        if (reason != row.reason)
            return ::testing::AssertionFailure() << "the reader gives " << reason << ", expected " << row.reason;
    }
    // The Windows build cannot be loaded in-process: ask the program.
    if (windowsBuild())
        return programGivesVerdict(row);
    std::optional<Loaded> got;
    const std::string printed = standardErrorOf([&] { got = loadThroughTool(row.file, row.ext); });
    if (!printed.empty())
        return ::testing::AssertionFailure() << "printed on standard error: " << ::testing::PrintToString(printed);
    if (got.has_value() != row.loads)
        return ::testing::AssertionFailure()
               << (row.loads ? "refused, expected to load" : "loaded, expected a refusal");
    // The outcomes already agree here, so an empty result is the expected refusal; the code below
    // may use got.
    if (!got)
        return ::testing::AssertionSuccess();
    // Sizes are compared before pixels, because the loop indexes got->pixels by the row's
    // positions.
    if (got->width != row.width || got->height != row.height)
        return ::testing::AssertionFailure()
               << got->width << "x" << got->height << ", expected " << row.width << "x" << row.height;
    // Goes by the row's pixels, so a row that lists none checks the size alone. At width 3, index
    // 7 is reported as pixel (1,2).
    for (size_t i = 0; i < row.pixels.size(); ++i)
        if (!(got->pixels[i] == row.pixels[i]))
            return ::testing::AssertionFailure()
                   << "pixel (" << i % static_cast<size_t>(row.width) << "," << i / static_cast<size_t>(row.width)
                   << ") is " << describe(got->pixels[i]) << ", expected " << describe(row.pixels[i]);
    return ::testing::AssertionSuccess();
}
