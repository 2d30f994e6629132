// Sequence conversion: frames loadname + N + ".bmp" (or loadname + "0" + N
// + ".bmp") for N = start, start + 1, ... become temp/<loadname>_decN.bmp,
// until the first number that has no loadable frame.
#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>

#include "console.h"
#include "exit_status.h"
#include "images.h"
#include "main.h"
#include "output.h"
#include "sequence.h"

namespace {

// Plain digits, never grouped, whatever the locale.
std::string frameText(int number) { return std::to_string(number); }

bool outputExists(const OutputPath &outputPath, RGB *palette)
{
    // What lies outside temp is never ours to replace, so it is not ours to
    // ask about either, whether a ".." or a link below temp leads there;
    // the frame is then reported as not written.
    if (leavesItsFolder(shownPath(outputPath)) || !folderFoundBeneathTemp(outputPath))
        return false;
    BITMAP *probe = loadPicture(shownPath(outputPath), palette);
    if (!probe)
        return false;
    releasePicture(probe);
    return true;
}

void askOverwrite(const std::string &outputPath)
{
    std::cout << "\n\n\n\n\a!!!WARNING!!!"
              << "\n\n '" << outputPath << "' already exist.\n\nPress 1 to overwrite, or press 0 to quit: ";
    int answer = 0;
    // An answer that cannot be read counts as 0: an existing output is never
    // replaced without a yes. This is the tool's one exit from deep inside.
    if (!readNumber(answer) || answer == 0)
        std::exit(exitFailed);
}

} // namespace

FrameResult loadImage(RGB *palette, int number, const OutputPath &outputPath)
{
    const std::string text = frameText(number);
    return convertPicture(palette, loadname + text + ".bmp", loadname + "0" + text + ".bmp", outputPath);
}

bool beginGenerate()
{
    RGB palette[PAL_SIZE];
    fillWorkingPalette(palette);
    const std::string stem = loadname + "_dec";
    makeTempFolder("temp");
    for (;;) {
        const int number = start;
        const OutputPath outputPath{"temp", stem + frameText(number) + ".bmp"};
        if (outputExists(outputPath, palette))
            askOverwrite(shownPath(outputPath));
        // The largest number has no successor: its frame is the last one.
        const bool last = number == INT_MAX;
        if (!last)
            ++start;
        switch (loadImage(palette, number, outputPath)) {
        case FrameResult::missing:
            return true;
        case FrameResult::notWritten:
            return false;
        case FrameResult::converted:
            break;
        }
        if (last)
            return true;
    }
}
