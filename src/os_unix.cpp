// The system seam on Linux and other Unix systems: POSIX file calls,
// unnamed files where the system has them, flock for the files a writer
// holds, the file size signal, and a pause of our own on a terminal. Names
// are bytes; only ".." leaves a folder. A file system without locks makes
// removal fail safe: a file whose lock cannot be taken is never removed.
#include "os.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

namespace os {

long processId() { return getpid(); }

const char folderSeparators[] = "/";
const char refusedCharacters[] = "";

bool leadsElsewhere(const std::string &) { return false; }

// Devices live under /dev; a name is a name in every folder.
bool namesADevice(const std::string &) { return false; }

int openForReading(const std::string &path)
{
    // Non-blocking, so that a named pipe cannot hold the run.
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int createNew(const std::string &path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

long readSome(int fd, void *buf, std::size_t n) { return read(fd, buf, n); }
long writeSome(int fd, const void *buf, std::size_t n) { return write(fd, buf, n); }
int closeFile(int fd) { return close(fd); }

#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW) && defined(AT_EMPTY_PATH)
// Where the system allows it, the file is written without any name and
// linked in once complete: a new output then costs one directory entry,
// and nothing is left behind whatever happens to the process.
int createUnnamed(const std::string &folder)
{
    static const bool procAvailable = access("/proc/self/fd", X_OK) == 0;
    if (!procAvailable)
        return -1;
    return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool linkUnnamed(int fd, const std::string &path)
{
    // Linking the descriptor itself spares a walk through /proc. Older
    // systems allow it only to privileged processes and say ENOENT, as they
    // do for a missing folder: the walk through /proc tells the two apart.
    static bool linksDescriptors = true;
    if (linksDescriptors) {
        if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT)
            return false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    linksDescriptors = false;
    return true;
}
#else
int createUnnamed(const std::string &) { return -1; }
bool linkUnnamed(int, const std::string &)
{
    errno = ENOSYS;
    return false;
}
#endif

void keepPermissions(int fd, const std::string &path)
{
    // A replaced symbolic link is not followed: the new file has the
    // permissions of any new output, never those of whatever it pointed to.
    struct stat previous;
    if (lstat(path.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        fchmod(fd, previous.st_mode & 07777);
}

bool renameOver(const std::string &from, const std::string &to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool removeFile(const std::string &path) { return unlink(path.c_str()) == 0; }

void makeFolder(const std::string &path) { mkdir(path.c_str(), 0777); }

void lockFile(int fd)
{
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

int holdLock(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void releaseLock(int held)
{
    if (held >= 0)
        close(held);
}

bool stillNamedBy(const std::string &path, int fd)
{
    struct stat named, held;
    return lstat(path.c_str(), &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

std::vector<std::string> namesEndingWith(const std::string &folder, const std::string &ending)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        if (length >= ending.size() && ending.compare(0, ending.size(), entry->d_name + length - ending.size()) == 0)
            names.emplace_back(entry->d_name, length);
    }
    closedir(dir);
    return names;
}

// The lock decides whether a writer holds the file: its process number is
// not needed.
void removeUnlessHeld(const std::string &folder, const std::string &name, unsigned long long)
{
    const std::string path = folder + name;
    // Any access will do for the lock: the file may have been given the
    // permissions of a write-only output it was to replace.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    // Holding the lock, nobody can be writing it; the name is checked again
    // in case the file was renamed over its output meanwhile.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        stillNamedBy(path, fd))
        unlink(path.c_str());
    close(fd);
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

// The terminal shows and sends whatever bytes the tool prints and reads.
void prepareConsole() {}

// A terminal belongs to the shell or the window that started the tool, and
// stays when the tool ends.
bool consoleIsOwn() { return false; }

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

void pauseConsole()
{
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
}

} // namespace os
