// What both platforms share behind platform.h: which output names stay in
// their folder, the whole-file read, and the order in which a replacement is
// created, written, named and renamed. Each system's own calls are in
// platform_unix.cpp and platform_win.cpp.
#include "platform.h"

#include <cerrno>
#include <unordered_set>

#include <sys/stat.h>
#include <sys/types.h>

#include "part_files.h"

namespace {

bool writeAll(int fd, const unsigned char *data, std::size_t size)
{
    while (size > 0) {
        long n = os::writeSome(fd, data, size);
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
    const std::string::size_type slash = path.find_last_of(os::folderSeparators);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A hidden name in the same folder as path, so that the final rename never
// crosses file systems.
std::string siblingName(const std::string &path, int attempt)
{
    const std::string folder = folderPart(path);
    return folder + partFileName(path.substr(folder.size()), attempt);
}

bool createSibling(const std::string &path, Replacement &r)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        r.temporary = siblingName(path, attempt);
        r.fd = os::createNew(r.temporary);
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
        os::closeFile(r.fd);
        r.fd = -1;
    }
    r.temporary.clear();
    return false;
}

// Makes the folders of an output's folder ("" or ending in a separator)
// that are missing, outermost first, once per run for each folder. A folder
// with an empty component (an absolute name below temp, or "a//b") gets
// none: its output is written only where its folders already are.
void makeMissingFolders(const std::string &folder)
{
    static std::unordered_set<std::string> made;
    if (folder.empty() || !made.insert(folder).second)
        return;
    std::vector<std::string::size_type> ends;
    for (std::string::size_type begin = 0, end; (end = folder.find_first_of(os::folderSeparators, begin)) !=
                                                std::string::npos;
         begin = end + 1) {
        if (end == begin)
            return;
        ends.push_back(end);
    }
    for (const std::string::size_type end : ends)
        os::makeFolder(folder.substr(0, end));
}

} // namespace

bool leavesItsFolder(const std::string &path)
{
    if (path.find_first_of(os::refusedCharacters) != std::string::npos)
        return true;
    if (os::namesADevice(path.substr(folderPart(path).size())))
        return true;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type end = path.find_first_of(os::folderSeparators, begin);
        const std::string component = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (component == ".." || os::leadsElsewhere(component))
            return true;
        if (end == std::string::npos)
            return false;
        begin = end + 1;
    }
}

bool readWholeFile(const std::string &path, std::size_t maxBytes, std::vector<unsigned char> &bytes)
{
    if (os::namesADevice(path.substr(folderPart(path).size())))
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

bool beginReplacement(const std::string &path, Replacement &r)
{
    r.path = path;
    r.failed = false;
    const std::string folder = folderPart(path);
    makeMissingFolders(folder);
    removeAbandonedPartFiles(folder, path.substr(folder.size()));
    r.temporary.clear();
    return os::createUnnamed(folder, r) || createSibling(path, r);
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
        if (os::linkUnnamed(r, r.path)) {
            published = true;
        } else {
            // The path exists (or appeared meanwhile): name the file beside
            // it and rename it over, as for a file that had a name from the start.
            ok = false;
            for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
                r.temporary = siblingName(r.path, attempt);
                ok = os::linkUnnamed(r, r.temporary);
                if (!ok && errno != EEXIST)
                    break;
            }
            if (!ok)
                r.temporary.clear();
        }
    }
    if (ok && !published)
        os::keepPermissions(r.fd, r.path);
    // Closing is where the last write errors show, so it comes before the
    // rename; the part file stays locked through the rename all the same.
    const int lock = published ? -1 : holdPartFileLock(r.fd);
    ok = os::closeFile(r.fd) == 0 && ok;
    r.fd = -1;
    if (published) {
        if (!ok)
            os::removeFile(r.path);  // it did not exist before this write
        return ok;
    }
    ok = ok && os::renameOver(r.temporary, r.path);
    if (!ok && !r.temporary.empty())
        os::removeFile(r.temporary);
    releasePartFileLock(lock);
    return ok;
}
