// The system seam on Linux: POSIX file calls made relative to folder
// descriptors, so that a folder once found below temp is the one written
// into whatever happens to its name; openat2 to find it without leaving
// temp; unnamed files where the system has them, flock for the files a
// writer holds, the file size signal, and a pause of our own on a
// terminal. Names are bytes; only ".." leaves a folder. A file system
// without locks makes removal fail safe: a file whose lock cannot be taken
// is never removed.
#include "os.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <dirent.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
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

long readSome(int fd, void *buf, std::size_t n) { return read(fd, buf, n); }
long writeSome(int fd, const void *buf, std::size_t n) { return write(fd, buf, n); }
int closeFile(int fd) { return close(fd); }

void makeFolder(const std::string &path) { mkdir(path.c_str(), 0777); }

int openTop(const std::string &path, bool anyOwner)
{
    if (anyOwner)
        return open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    if (S_ISDIR(info.st_mode))
        return fd;
    if (!S_ISLNK(info.st_mode) || (info.st_uid != geteuid() && info.st_uid != 0)) {
        close(fd);
        errno = S_ISLNK(info.st_mode) ? ENOLINK : ENOTDIR;
        return -1;
    }
    // The target is read from the link that was checked, through its own
    // descriptor: one put in its place meanwhile is never read.
    char target[PATH_MAX];
    const ssize_t length = readlinkat(fd, "", target, sizeof target - 1);
    close(fd);
    if (length < 0)
        return -1;
    target[length] = '\0';
    const std::string::size_type slash = path.find_last_of('/');
    const std::string above = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int folder = open(above.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    const int top = openat(folder, target, O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int saved = errno;
    close(folder);
    errno = saved;
    return top;
}

namespace {

// One folder of a walk, never through a link: O_NOFOLLOW with O_PATH opens
// a link as itself, which O_DIRECTORY then refuses.
int openNamedFolder(int folder, const std::string &name)
{
    const int fd = openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0 && (errno == ENOTDIR || errno == ELOOP) &&
        fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        errno = EXDEV;
    return fd;
}

// Where the kernel has no openat2 (before Linux 5.6): a folder at a time,
// refusing every link, since where a link leads can no longer be checked
// once it has been followed.
int walkBelow(int top, const std::string &below)
{
    int folder = top;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type end = below.find('/', begin);
        const int next = openNamedFolder(folder, below.substr(begin, end == std::string::npos ? end : end - begin));
        const int saved = errno;
        if (folder != top)
            close(folder);
        errno = saved;
        if (next < 0 || end == std::string::npos)
            return next;
        folder = next;
        begin = end + 1;
    }
}

} // namespace

int openBelow(int top, const std::string &below)
{
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
    // The kernel resolves the whole name and follows a link only while it
    // stays below top; magic links (/proc/self/fd/...) would lead anywhere.
    static bool kernelResolves = true;
    if (kernelResolves) {
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        for (int attempt = 0;; ++attempt) {
            const long fd = syscall(SYS_openat2, top, below.c_str(), &how, sizeof how);
            if (fd >= 0)
                return static_cast<int>(fd);
            // EAGAIN: a rename elsewhere raced the walk; it is safe to retry.
            if (errno == EAGAIN && attempt < 16)
                continue;
            if (errno != ENOSYS)
                return -1;
            break;
        }
        kernelResolves = false;
    }
#endif
    return walkBelow(top, below);
}

void makeFolderIn(int folder, const std::string &name) { mkdirat(folder, name.c_str(), 0777); }

void makeSharedFolderIn(int folder, const std::string &name)
{
    mkdirat(folder, name.c_str(), 01777);  // the umask leaves the sticky bit
}

bool mayCreateIn(int folder, const std::string &name)
{
    return faccessat(folder, name.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool keepsOthersOut(int inside, int folder)
{
    struct stat in, around;
    if (fstat(inside, &in) != 0 || fstat(folder, &around) != 0)
        return false;
    // The owner of a folder renames anything in it; so does root anywhere.
    const bool ownerMayAnyway = in.st_uid == geteuid() || in.st_uid == around.st_uid || in.st_uid == 0;
    const bool othersRename = (in.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (in.st_mode & S_ISVTX) == 0;
    return ownerMayAnyway && !othersRename;
}

void removeEmptyFolder(int folder, const std::string &name) { unlinkat(folder, name.c_str(), AT_REMOVEDIR); }

void closeFolder(int folder)
{
    if (folder >= 0)
        close(folder);
}

int createNew(int folder, const std::string &name)
{
    return openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW) && defined(AT_EMPTY_PATH)
// Where the system allows it, the file is written without any name and
// linked in once complete: a new output then costs one directory entry,
// and nothing is left behind whatever happens to the process.
int createUnnamed(int folder)
{
    static const bool procAvailable = access("/proc/self/fd", X_OK) == 0;
    if (!procAvailable)
        return -1;
    return openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool linkUnnamed(int fd, int folder, const std::string &name)
{
    // Linking the descriptor itself spares a walk through /proc. Older
    // systems allow it only to privileged processes and say ENOENT, as they
    // do for a missing folder: the walk through /proc tells the two apart.
    static bool linksDescriptors = true;
    if (linksDescriptors) {
        if (linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT)
            return false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    linksDescriptors = false;
    return true;
}
#else
int createUnnamed(int) { return -1; }
bool linkUnnamed(int, int, const std::string &)
{
    errno = ENOSYS;
    return false;
}
#endif

namespace {

// File systems that report every write error at the write, whose close has
// nothing left to say: local disks and memory. Any other (FUSE, NFS, SMB,
// 9p, ...) may keep an error for the close or for a flush.
bool reportsAtTheWrite(long type)
{
    switch (static_cast<unsigned long>(type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // F2FS
    case 0x2FC12FC1:  // ZFS
    case 0xCA451A4E:  // bcachefs
    case 0x4D44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x7366746E:  // NTFS (ntfs3)
    case 0x52654973:  // ReiserFS
    case 0x3153464A:  // JFS
    // A container's root: its writes land in an upper layer that is one of
    // the above but for rare set-ups (an upper layer on FUSE).
    case 0x794C7630:  // overlayfs
        return true;
    default:
        return false;
    }
}

} // namespace

bool flushFile(int fd)
{
    struct statfs system;
    if (fstatfs(fd, &system) == 0 && reportsAtTheWrite(static_cast<long>(system.f_type)))
        return true;
    for (;;) {
        if (fdatasync(fd) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // A file system that cannot flush has nothing kept to report.
        return errno == EINVAL || errno == EROFS;
    }
}

void keepPermissions(int fd, int folder, const std::string &name)
{
    // A replaced symbolic link is not followed: the new file has the
    // permissions of any new output, never those of whatever it pointed to.
    struct stat previous, now;
    if (fstatat(folder, name.c_str(), &previous, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(previous.st_mode) || fstat(fd, &now) != 0)
        return;
    mode_t mode = previous.st_mode & 07777;
    // Setuid and setgid run a program as its owner and group: carried to a
    // file of another owner (root's run replacing a user's file) they would
    // hand that owner's rights to whoever runs it. The system drops them
    // when a file changes hands; so does the replacement. Setgid also goes
    // when only the group differs, as it would give another group.
    if (now.st_uid != previous.st_uid)
        mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    if (now.st_gid != previous.st_gid)
        mode &= static_cast<mode_t>(~S_ISGID);
    fchmod(fd, mode);
}

bool renameOver(int fromFolder, const std::string &from, int toFolder, const std::string &to)
{
    return renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0;
}

bool removeFile(int folder, const std::string &name) { return unlinkat(folder, name.c_str(), 0) == 0; }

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

bool stillNamedBy(int folder, const std::string &name, int fd)
{
    struct stat named, held;
    return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::vector<std::string> namesEndingWith(int folder, const std::string &ending)
{
    std::vector<std::string> names;
    // The folder number may be a path-only one, which cannot be read.
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return names;
    }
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
void removeUnlessHeld(int folder, const std::string &name, unsigned long long)
{
    // Any access will do for the lock: the file may have been given the
    // permissions of a write-only output it was to replace.
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    // Holding the lock, nobody can be writing it; the name is checked again
    // in case the file was renamed over its output meanwhile.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        stillNamedBy(folder, name, fd))
        unlinkat(folder, name.c_str(), 0);
    close(fd);
}

Found whatIsAt(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? Found::folder : Found::other;
    if (errno == ELOOP)
        return Found::linkToNothing;  // links that lead round to each other
    if (errno != ENOENT)
        return errno == ENOTDIR ? Found::nothing : Found::unknown;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) ? Found::linkToNothing : Found::nothing;
}

int whyNotWritable(const std::string &folder)
{
    // The effective user's rights, as a write would meet them.
    if (faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return 0;
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

bool refusesReplacement(const std::string &) { return false; }

// The system says ENAMETOOLONG itself, by the limit of the file system at hand.
bool nameTooLong(const std::string &) { return false; }

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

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

namespace {

// What ends the process while the pause waits: Ctrl-C and Ctrl-\ at the
// terminal, a kill, the terminal closed. Each finds the terminal without
// echo or line editing, which a shell that does not repair it (dash) would
// keep, so the settings are given back first.
const int endingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
const std::size_t endingCount = sizeof endingSignals / sizeof endingSignals[0];
struct sigaction dispositionsBefore[endingCount];
// Ctrl-Z stops the process, and the shell takes the terminal back as it is;
// going on (fg), the pause wants its own settings again.
const int stoppingSignals[] = {SIGTSTP, SIGCONT};
const std::size_t stoppingCount = sizeof stoppingSignals / sizeof stoppingSignals[0];
struct sigaction stoppingBefore[stoppingCount];
termios terminalBefore;
termios terminalWaiting;

extern "C" void endDuringPause(int number)
{
    const int saved = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminalBefore);
    // The signal is held until this returns; then whatever the process did
    // with it before the pause (end, most likely) does it.
    for (std::size_t i = 0; i < endingCount; ++i)
        if (endingSignals[i] == number)
            sigaction(number, &dispositionsBefore[i], nullptr);
    raise(number);
    errno = saved;
}

extern "C" void stopDuringPause(int number)
{
    const int saved = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminalBefore);
    struct sigaction caught;
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(number, &stop, &caught);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);  // stopped here until the shell lets the process go on
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(number, &caught, nullptr);
    errno = saved;
}

extern "C" void goOnWithPause(int)
{
    const int saved = errno;
    // Only the process in the terminal's foreground may set it; one sent on
    // in the background stops at its read until it is brought back, and is
    // then continued again.
    if (tcgetpgrp(STDIN_FILENO) == getpgrp())
        tcsetattr(STDIN_FILENO, TCSANOW, &terminalWaiting);
    errno = saved;
}

void catchPauseSignals()
{
    struct sigaction caught {};
    caught.sa_handler = endDuringPause;
    sigemptyset(&caught.sa_mask);
    for (const int number : endingSignals)
        sigaddset(&caught.sa_mask, number);  // one restore at a time
    for (const int number : stoppingSignals)
        sigaddset(&caught.sa_mask, number);
    for (std::size_t i = 0; i < endingCount; ++i) {
        sigaction(endingSignals[i], nullptr, &dispositionsBefore[i]);
        // A signal the process was started ignoring cannot end the wait.
        if (dispositionsBefore[i].sa_handler != SIG_IGN)
            sigaction(endingSignals[i], &caught, nullptr);
    }
    for (std::size_t i = 0; i < stoppingCount; ++i) {
        caught.sa_handler = stoppingSignals[i] == SIGTSTP ? stopDuringPause : goOnWithPause;
        sigaction(stoppingSignals[i], nullptr, &stoppingBefore[i]);
        if (stoppingBefore[i].sa_handler != SIG_IGN)
            sigaction(stoppingSignals[i], &caught, nullptr);
    }
}

void releasePauseSignals()
{
    for (std::size_t i = 0; i < endingCount; ++i)
        sigaction(endingSignals[i], &dispositionsBefore[i], nullptr);
    for (std::size_t i = 0; i < stoppingCount; ++i)
        sigaction(stoppingSignals[i], &stoppingBefore[i], nullptr);
}

} // namespace

void pauseConsole()
{
    // Nobody is there to press a key when input comes from a pipe or a file.
    if (!isatty(STDIN_FILENO))
        return;
    std::cout << "Press any key to continue . . . " << std::flush;
    if (tcgetattr(STDIN_FILENO, &terminalBefore) == 0) {
        terminalWaiting = terminalBefore;
        terminalWaiting.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        terminalWaiting.c_cc[VMIN] = 1;
        terminalWaiting.c_cc[VTIME] = 0;
        // Caught before the terminal changes, so that no moment is left in
        // which a signal would end the process with it changed.
        catchPauseSignals();
        tcsetattr(STDIN_FILENO, TCSANOW, &terminalWaiting);
        unsigned char key;
        while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        discardPendingInput();
        tcsetattr(STDIN_FILENO, TCSANOW, &terminalBefore);
        releasePauseSignals();
    }
    std::cout << "\n" << std::flush;
}

} // namespace os
