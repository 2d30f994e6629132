// File-list conversion: each name after the prefix is loaded from prefix +
// name (or prefix + name + ".bmp") and written to temp/<name>.bmp, or, for
// an animation, its frames to temp/<name>_decK.bmp.
#include "filelist.h"

#include "convert.h"
#include "exit_status.h"
#include "images.h"
#include "main.h"
#include "output.h"

int convertFileList(int argc, char **argv)
{
    RGB palette[PAL_SIZE];
    fillWorkingPalette(palette);
    makeTempFolder("temp");
    const std::string prefix = argv[1];
    for (int i = 2; i < argc; ++i) {
        loadname = argv[i];
        const std::string source = prefix + loadname;
        if (convertPicture(palette, source, source + ".bmp", OutputPath{"temp", loadname + ".bmp"}) != FrameResult::converted)
            return exitFailed;
    }
    return exitComplete;
}
