#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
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
int processId() { return _getpid(); }
#else
const int binaryFlag = O_CLOEXEC;
int openFile(const char *path, int flags, int mode) { return open(path, flags, mode); }
int closeFile(int fd) { return close(fd); }
long readSome(int fd, void *buf, std::size_t n) { return read(fd, buf, n); }
long writeSome(int fd, const void *buf, std::size_t n) { return write(fd, buf, n); }
bool renameOver(const char *from, const char *to) { return std::rename(from, to) == 0; }
int processId() { return getpid(); }
const char folderSeparators[] = "/";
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
    static const std::string pid = std::to_string(processId());
    return folder + "." + path.substr(folder.size()) + "." + pid + "-" + std::to_string(attempt) + ".part";
}

} // namespace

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
        if (r.fd >= 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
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
    return r.fd >= 0;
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
    // A replaced file keeps the permissions its owner gave it.
    struct stat previous;
    if (ok && !published && stat(r.path.c_str(), &previous) == 0)
        fchmod(r.fd, previous.st_mode & 07777);
#endif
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
    return ok;
}

void pauseConsole()
{
#ifdef _WIN32
    std::cout.flush();
    std::system("pause");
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
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    std::cout << "\n" << std::flush;
#endif
}
