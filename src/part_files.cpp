#include "part_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// The longest name most file systems allow, in bytes.
const std::size_t nameLimit = 255;
// "." + up to 10 digits of process id + "-" + up to 3 digits of attempt + ".part".
const std::size_t longestSuffix = 1 + 10 + 1 + 3 + 5;
// "~" + 16 hex digits.
const std::size_t hashLength = 1 + 16;

const std::string partEnding = ".part";

#ifdef _WIN32
long processId() { return _getpid(); }
#else
long processId() { return getpid(); }
#endif

std::uint64_t nameHash(const std::string &name)
{
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a: stable from run to run
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hexText(std::uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 15];
    return text;
}

// The output's own part of every part name: the output name itself, or its
// beginning and a hash when the whole would not fit.
std::string stemOf(const std::string &outputName)
{
    if (1 + outputName.size() + longestSuffix <= nameLimit)
        return outputName;
    std::size_t keep = nameLimit - 1 - longestSuffix - hashLength;
    // Never cut a UTF-8 character in two: back up over continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(outputName[keep]) & 0xC0) == 0x80)
        --keep;
    return outputName.substr(0, keep) + "~" + hexText(nameHash(outputName));
}

bool allDigits(const std::string &text, std::size_t from, std::size_t to)
{
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

#ifdef _WIN32
// True when the process whose number a part file's name carries is running.
// Windows has no lock that outlives the close before the rename, so a
// writer's own name is what keeps its file from removal in that moment.
bool writerLives(const std::string &name)
{
    const std::size_t dash = name.rfind('-');
    const std::size_t dot = dash == std::string::npos ? std::string::npos : name.rfind('.', dash);
    if (dot == std::string::npos || !allDigits(name, dot + 1, dash))
        return false;
    const unsigned long pid = std::strtoul(name.c_str() + dot + 1, nullptr, 10);
    if (pid == static_cast<unsigned long>(processId()))
        return false;  // this run's own leftovers are from an earlier attempt
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's, and running
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}
#endif

// Removes the part file `name` in folder unless a living writer holds it.
void removeIfAbandoned(const std::string &folder, const std::string &name)
{
    const std::string path = folder + name;
#ifdef _WIN32
    // A file that another process has open cannot be deleted here: the
    // system refuses while its writer lives. Between its close and its
    // rename only the writer's number in its name protects it.
    if (!writerLives(name))
        DeleteFileA(path.c_str());
#else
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
#endif
}

std::vector<std::string> partFilesIn(const std::string &folder)
{
    std::vector<std::string> names;
#ifdef _WIN32
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((folder + "*.part").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (isPartFileName(entry.cFileName))
            names.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
#else
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir))
        if (isPartFileName(entry->d_name))
            names.push_back(entry->d_name);
    closedir(dir);
#endif
    return names;
}

} // namespace

std::string partFileName(const std::string &outputName, int attempt)
{
    return "." + stemOf(outputName) + "." + std::to_string(processId()) + "-" + std::to_string(attempt) + partEnding;
}

bool isPartFileName(const std::string &name)
{
    // "." stem "." digits "-" digits ".part", with a stem of at least one byte.
    if (name.size() < 1 + 1 + 1 + 1 + 1 + 1 + partEnding.size() || name[0] != '.' ||
        name.compare(name.size() - partEnding.size(), partEnding.size(), partEnding) != 0)
        return false;
    const std::size_t end = name.size() - partEnding.size();
    const std::size_t dash = name.find_last_of('-', end - 1);
    if (dash == std::string::npos || !allDigits(name, dash + 1, end))
        return false;
    const std::size_t dot = name.find_last_of('.', dash);
    return dot != std::string::npos && dot >= 2 && allDigits(name, dot + 1, dash);
}

void lockPartFile(int fd)
{
#ifdef _WIN32
    (void)fd;  // an open file is safe from DeleteFile already
#else
    // A file system without locks makes removal fail safe: a file whose lock
    // cannot be taken is never removed.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
#endif
}

int holdPartFileLock(int fd)
{
#ifdef _WIN32
    // A file is renamed only once closed here, and unprotected from then.
    (void)fd;
    return -1;
#else
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
#endif
}

void releasePartFileLock(int held)
{
#ifndef _WIN32
    if (held >= 0)
        close(held);
#else
    (void)held;
#endif
}

bool stillNamedBy(const std::string &path, int fd)
{
#ifdef _WIN32
    (void)path;
    (void)fd;
    return true;
#else
    struct stat named, held;
    return lstat(path.c_str(), &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
#endif
}

void removeAbandonedPartFiles(const std::string &folder)
{
    static std::vector<std::string> done;
    for (const std::string &f : done)
        if (f == folder)
            return;
    done.push_back(folder);
    for (const std::string &name : partFilesIn(folder))
        removeIfAbandoned(folder, name);
}
