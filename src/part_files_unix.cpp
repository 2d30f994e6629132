// Part files on Unix: a writer holds its part file with flock from before
// the file has a name until after its rename, and the clean-up removes only
// a regular file whose lock it can take. A file system without locks makes
// removal fail safe: a file whose lock cannot be taken is never removed.
#include "part_files.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace os {

long processId() { return getpid(); }

std::vector<std::string> partFileCandidates(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir))
        if (isPartFileName(entry->d_name))
            names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

void removeIfAbandoned(const std::string &folder, const std::string &name)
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

} // namespace os

void lockPartFile(int fd)
{
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

int holdPartFileLock(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void releasePartFileLock(int held)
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
