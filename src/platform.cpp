#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "part_files.h"

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const int binaryFlag = O_BINARY;
int openFile(const char *path, int flags, int mode) { return _open(path, flags, mode); }
int closeFile(int fd) { return _close(fd); }
long readSome(int fd, void *buf, std::size_t n) { return _read(fd, buf, static_cast<unsigned>(n)); }
long writeSome(int fd, const void *buf, std::size_t n) { return _write(fd, buf, static_cast<unsigned>(n)); }
bool renameOver(const char *from, const char *to)
{
    // Windows refuses to overwrite a read-only file in place, and so does
    // the tool, whichever way the file system would treat the rename.
    const DWORD attributes = GetFileAttributesA(to);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}
const char folderSeparators[] = "/\\";  // what ends a folder name in a path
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
// A colon in a name is a drive ("C:x") or a stream of another file
// ("temp/C" for "temp/C:x.bmp"), never a file of the folder.
const char refusedCharacters[] = ":";
#else
const int binaryFlag = O_CLOEXEC;
int openFile(const char *path, int flags, int mode) { return open(path, flags, mode); }
int closeFile(int fd) { return close(fd); }
long readSome(int fd, void *buf, std::size_t n) { return read(fd, buf, n); }
long writeSome(int fd, const void *buf, std::size_t n) { return write(fd, buf, n); }
bool renameOver(const char *from, const char *to) { return std::rename(from, to) == 0; }
const char folderSeparators[] = "/";
bool leadsElsewhere(const std::string &component) { return component == ".."; }
const char refusedCharacters[] = "";
#endif

bool writeAll(int fd, const unsigned char *data, std::size_t size)
{
    while (size > 0) {
        long n = writeSome(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The folder part of a path with its slash, or "" for a bare name.
std::string folderPart(const std::string &path)
{
    const std::string::size_type slash = path.find_last_of(folderSeparators);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A hidden name in the same folder as path, so that the final rename never
// crosses file systems.
std::string siblingName(const std::string &path, int attempt)
{
    const std::string folder = folderPart(path);
    return folder + partFileName(path.substr(folder.size()), attempt);
}

} // namespace

void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool leavesItsFolder(const std::string &path)
{
    if (path.find_first_of(refusedCharacters) != std::string::npos)
        return true;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type end = path.find_first_of(folderSeparators, begin);
        if (leadsElsewhere(path.substr(begin, end == std::string::npos ? std::string::npos : end - begin)))
            return true;
        if (end == std::string::npos)
            return false;
        begin = end + 1;
    }
}

void makeTempFolder()
{
#ifdef _WIN32
    _mkdir("temp");
#else
    mkdir("temp", 0777);
#endif
}

bool readWholeFile(const std::string &path, std::size_t maxBytes, std::vector<unsigned char> &bytes)
{
#ifdef _WIN32
    const int fd = openFile(path.c_str(), O_RDONLY | binaryFlag, 0);
#else
    // Non-blocking, so that a named pipe cannot hold the run; it is refused below.
    const int fd = openFile(path.c_str(), O_RDONLY | O_NONBLOCK | binaryFlag, 0);
#endif
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG &&
              static_cast<unsigned long long>(info.st_size) <= maxBytes;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            long n = readSome(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // the file shrank while being read: keep what is there
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    closeFile(fd);
    return ok;
}

namespace {

bool createSibling(const std::string &path, Replacement &r)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        r.temporary = siblingName(path, attempt);
        r.fd = openFile(r.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | binaryFlag, 0666);
        if (r.fd < 0) {
            if (errno != EEXIST)
                break;
            continue;
        }
        lockPartFile(r.fd);
        if (stillNamedBy(r.temporary, r.fd))
            return true;
        // Another run cleaning up took the name between its creation and
        // the lock: it took nothing of ours, so start again under a new name.
        closeFile(r.fd);
        r.fd = -1;
    }
    r.temporary.clear();
    return false;
}

#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW)
// Where the system allows it, the file is written without any name and
// linked in once complete: a new output then costs one directory entry,
// and nothing is left behind whatever happens to the process.
bool createUnnamed(const std::string &path, Replacement &r)
{
    static const bool procAvailable = access("/proc/self/fd", X_OK) == 0;
    if (!procAvailable)
        return false;
    r.temporary.clear();
    const std::string folder = folderPart(path);
    r.fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (r.fd < 0)
        return false;
    // Locked before it can get a name, so that no other run ever takes it
    // for an abandoned part file.
    lockPartFile(r.fd);
    return true;
}

bool linkUnnamed(Replacement &r, const std::string &name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(r.fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}
#else
bool createUnnamed(const std::string &, Replacement &) { return false; }
bool linkUnnamed(Replacement &, const std::string &) { return false; }
#endif

} // namespace

bool beginReplacement(const std::string &path, Replacement &r)
{
    r.path = path;
    r.failed = false;
    removeAbandonedPartFiles(folderPart(path));
    return createUnnamed(path, r) || createSibling(path, r);
}

void writeReplacement(Replacement &r, const unsigned char *data, std::size_t size)
{
    if (!r.failed && !writeAll(r.fd, data, size))
        r.failed = true;
}

bool commitReplacement(Replacement &r)
{
    bool ok = !r.failed;
    bool published = false;  // the path names the new file already
    if (ok && r.temporary.empty()) {
        if (linkUnnamed(r, r.path)) {
            published = true;
        } else {
            // The path exists (or appeared meanwhile): name the file beside
            // it and rename it over, as for a file that had a name from the start.
            ok = false;
            for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
                r.temporary = siblingName(r.path, attempt);
                ok = linkUnnamed(r, r.temporary);
                if (!ok && errno != EEXIST)
                    break;
            }
            if (!ok)
                r.temporary.clear();
        }
    }
#ifndef _WIN32
    // A replaced file keeps the permissions its owner gave it. A replaced
    // symbolic link is not followed: the new file has the permissions of any
    // new output, never those of whatever the link pointed to.
    struct stat previous;
    if (ok && !published && lstat(r.path.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        fchmod(r.fd, previous.st_mode & 07777);
#endif
    // Closing is where the last write errors show, so it comes before the
    // rename; the part file stays locked through the rename all the same.
    const int lock = published ? -1 : holdPartFileLock(r.fd);
    ok = closeFile(r.fd) == 0 && ok;
    r.fd = -1;
    if (published) {
        if (!ok)
            std::remove(r.path.c_str());  // it did not exist before this write
        return ok;
    }
    ok = ok && renameOver(r.temporary.c_str(), r.path.c_str());
    if (!ok && !r.temporary.empty())
        std::remove(r.temporary.c_str());
    releasePartFileLock(lock);
    return ok;
}

#ifndef _WIN32
namespace {

// A key such as an arrow sends several bytes (ESC [ A). Only the first ends
// the pause; the rest, and anything else typed, must not reach the program
// that reads the terminal next (the shell would run it). The rest of a
// sequence is read while it is still arriving, then whatever is pending is
// dropped.
void discardPendingInput()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    unsigned char rest[64];
    for (int round = 0; round < 16 && poll(&input, 1, 30) > 0; ++round)
        if (read(STDIN_FILENO, rest, sizeof rest) <= 0)
            break;
    tcflush(STDIN_FILENO, TCIFLUSH);
}

} // namespace
#endif

void pauseConsole()
{
#ifdef _WIN32
    std::cout.flush();
    std::system("pause");
    // Keys typed during the pause stay with it, not with the next program.
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
#else
    // Nobody is there to press a key when input comes from a pipe or a file.
    if (!isatty(STDIN_FILENO))
        return;
    std::cout << "Press any key to continue . . . " << std::flush;
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        unsigned char key;
        while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        discardPendingInput();
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    std::cout << "\n" << std::flush;
#endif
}
