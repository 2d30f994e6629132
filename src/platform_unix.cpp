// The platform seam on Linux and other Unix systems: POSIX file calls,
// unnamed files where the system has them, the file size signal, and a
// pause of our own on a terminal. Names are bytes; only ".." leaves a folder.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include "part_files.h"

namespace os {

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

#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW)
// Where the system allows it, the file is written without any name and
// linked in once complete: a new output then costs one directory entry,
// and nothing is left behind whatever happens to the process.
bool createUnnamed(const std::string &folder, Replacement &r)
{
    static const bool procAvailable = access("/proc/self/fd", X_OK) == 0;
    if (!procAvailable)
        return false;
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

} // namespace os

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void makeTempFolder() { mkdir("temp", 0777); }

// The terminal shows and sends whatever bytes the tool prints and reads.
void prepareConsole() {}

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
