// Files named whole: argv[1..] are paths of files. A file's output goes to
// the folder "temp" in the file's own folder, so that the files of two
// folders never meet, and is named after the file's last name as the list
// mode names it (walk1.png gives temp/walk1.png.bmp). Each file is tried
// under its own name only: it was named whole, so the not-found line names
// what the user gave.
#include "named_files.h"

#include <string>

#include <sys/stat.h>

#include "convert.h"
#include "exit_status.h"
#include "images.h"
#include "main.h"
#include "os.h"
#include "output.h"

namespace {

// Where the last name of path begins: after its last folder separator, or
// after a character that no name holds (on Windows the colon of a drive,
// as in "C:walk1.bmp").
std::string::size_type lastNameStart(const std::string &path)
{
    const std::string::size_type end = path.find_last_of(std::string(os::folderSeparators) + os::refusedCharacters);
    return end == std::string::npos ? 0 : end + 1;
}

bool isRegularFile(const std::string &path)
{
    // By name first, so that a file the user may not read still counts as
    // named (and is then "not found", like any file that cannot be loaded);
    // through an open file where the name is past what the C library's
    // narrow calls take (Windows' long paths).
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return (info.st_mode & S_IFMT) == S_IFREG;
    const int fd = os::openForReading(path);
    if (fd < 0)
        return false;
    const bool regular = fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG;
    os::closeFile(fd);
    return regular;
}

}  // namespace

bool namesFilesWhole(int argc, char **argv)
{
    if (argc < 2)
        return false;
    const std::string first = argv[1];
    return namesReadFormat(first) && isRegularFile(first);
}

int convertNamedFiles(int argc, char **argv)
{
    RGB palette[PAL_SIZE];
    fillWorkingPalette(palette);
    for (int i = 1; i < argc; ++i) {
        loadname = argv[i];
        const std::string::size_type nameStart = lastNameStart(loadname);
        const OutputPath output{loadname.substr(0, nameStart) + "temp", loadname.substr(nameStart) + ".bmp", false};
        // A file that is not there asks for no folder beside it.
        if (isRegularFile(loadname))
            makeTempFolder(output.temp);
        if (convertPicture(palette, loadname, loadname, output) != FrameResult::converted)
            return exitFailed;
    }
    return exitComplete;
}
