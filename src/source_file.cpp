// The whole-file read, the same on every platform: the system's own open
// and read (os.h), and fstat, which both systems' C libraries have alike.
#include "source_file.h"

#include <cerrno>

#include <sys/stat.h>
#include <sys/types.h>

#include "os.h"

bool readWholeFile(const std::string &path, std::size_t maxBytes, std::vector<unsigned char> &bytes)
{
    if (os::namesADevice(path.substr(path.find_last_of(os::folderSeparators) + 1)))
        return false;
    const int fd = os::openForReading(path);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG &&
              static_cast<unsigned long long>(info.st_size) <= maxBytes;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            long n = os::readSome(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // the file shrank while being read: keep what is there
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    os::closeFile(fd);
    return ok;
}
