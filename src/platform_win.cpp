// The platform seam on Windows: the C run-time's file calls in binary mode,
// Windows' own rename and attributes, its reading of names (dots and spaces,
// colons), and cmd.exe's pause. Windows has no unnamed files, no file size
// signal and no Unix permissions to keep.
#include "platform.h"

#include <cstdlib>
#include <iostream>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace os {

const char folderSeparators[] = "/\\";
// A colon in a name is a drive ("C:x") or a stream of another file
// ("temp/C" for "temp/C:x.bmp"), never a file of the folder.
const char refusedCharacters[] = ":";

// Windows drops trailing dots and spaces from a name, and one trailing dot
// from a folder's, before the file system sees them: a component made only
// of dots and spaces, such as "...", ". ." or ".. ", then names the parent
// ("..." becomes ".."), another folder than the one written (". ." becomes
// ". "), or a folder no Windows program can make; never one a user meant.
// "." alone is the folder itself, as everywhere.
bool leadsElsewhere(const std::string &component)
{
    return component.size() > 1 && component.find_first_not_of(". ") == std::string::npos &&
           component.find('.') != std::string::npos;
}

int openForReading(const std::string &path) { return _open(path.c_str(), O_RDONLY | O_BINARY, 0); }

int createNew(const std::string &path) { return _open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666); }

long readSome(int fd, void *buf, std::size_t n) { return _read(fd, buf, static_cast<unsigned>(n)); }
long writeSome(int fd, const void *buf, std::size_t n) { return _write(fd, buf, static_cast<unsigned>(n)); }
int closeFile(int fd) { return _close(fd); }

bool createUnnamed(const std::string &, Replacement &) { return false; }
bool linkUnnamed(Replacement &, const std::string &) { return false; }

void keepPermissions(int, const std::string &) {}

bool renameOver(const std::string &from, const std::string &to)
{
    // Windows refuses to overwrite a read-only file in place, and so does
    // the tool, whichever way the file system would treat the rename.
    const DWORD attributes = GetFileAttributesA(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

} // namespace os

void ignoreFileSizeSignal() {}

void makeTempFolder() { _mkdir("temp"); }

void pauseConsole()
{
    std::cout.flush();
    std::system("pause");
    // Keys typed during the pause stay with it, not with the next program.
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}
