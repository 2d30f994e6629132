// The output wing, the same on every platform: which output names stay in
// their folder, the folders an output needs, and the order in which an
// output is created, written, named and renamed. Each system's own calls
// are behind os.h; part file names and leftovers are in part_files.cpp.
#include "output.h"

#include <cerrno>
#include <unordered_set>
#include <vector>

#include "os.h"
#include "part_files.h"

struct Output {
    std::string path;
    std::string folder;     // "" for the current one, else ending in a separator
    std::string name;       // path without its folder
    std::string temporary;  // the part file's path; empty while the file has no name
    int fd = -1;
    bool failed = false;  // some write failed; finishOutput will not publish it
    int error = 0;        // errno of the first call that failed
};

namespace {

// Keeps the cause of the first failure: later ones (the removal of the part
// file, say) are consequences of it.
void noteError(Output &output, int error)
{
    if (output.error == 0)
        output.error = error;
}

bool writeAll(int fd, const unsigned char *data, std::size_t size)
{
    while (size > 0) {
        long n = os::writeSome(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;  // a write that makes no progress: the disk is full all the same
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Where path's last component begins: its folder is what comes before.
std::string::size_type nameStart(const std::string &path)
{
    const std::string::size_type separator = path.find_last_of(os::folderSeparators);
    return separator == std::string::npos ? 0 : separator + 1;
}

// leavesItsFolder, for a path already split: name is its last component.
bool leaves(const std::string &path, const std::string &name)
{
    if (path.find_first_of(os::refusedCharacters) != std::string::npos)
        return true;
    if (os::namesADevice(name))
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
    for (std::string::size_type begin = 0, end;
         (end = folder.find_first_of(os::folderSeparators, begin)) != std::string::npos; begin = end + 1) {
        if (end == begin)
            return;
        ends.push_back(end);
    }
    for (const std::string::size_type end : ends)
        os::makeFolder(folder.substr(0, end));
}

// Gives the output a hidden name beside its path, so that the final rename
// never crosses file systems: tries part names in turn while place(name)
// fails because the name is taken (errno EEXIST), and stops at any other
// failure.
template <typename Place>
bool takePartName(Output &output, Place place)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        output.temporary = output.folder + partFileName(output.name, attempt);
        if (place(output.temporary))
            return true;
        if (errno != EEXIST)
            break;
    }
    output.temporary.clear();
    return false;
}

// Creates the file under a part name and holds it.
bool createNamed(Output &output)
{
    return takePartName(output, [&](const std::string &temporary) {
        output.fd = os::createNew(temporary);
        if (output.fd < 0)
            return false;
        os::lockFile(output.fd);
        if (os::stillNamedBy(temporary, output.fd))
            return true;
        // Another run cleaning up took the name between its creation and
        // the lock: it took nothing of ours, so start again under a new name.
        os::closeFile(output.fd);
        output.fd = -1;
        errno = EEXIST;
        return false;
    });
}

bool publish(Output &output)
{
    bool ok = !output.failed;
    auto failedHere = [&](bool good) {
        if (!good)
            noteError(output, errno);
        return good;
    };
    bool published = false;  // the path names the new file already
    if (ok && output.temporary.empty()) {
        if (os::linkUnnamed(output.fd, output.path)) {
            published = true;
        } else {
            // The path exists (or appeared meanwhile): name the file beside
            // it and rename it over, as for a file that had a name from the
            // start. It is held before it gets that name, so that no other
            // run ever takes it for an abandoned part file.
            os::lockFile(output.fd);
            ok = failedHere(takePartName(
                output, [&](const std::string &temporary) { return os::linkUnnamed(output.fd, temporary); }));
        }
    }
    if (ok && !published)
        os::keepPermissions(output.fd, output.path);
    // Closing is where the last write errors show, so it comes before the
    // rename; the part file stays locked through the rename all the same.
    const int lock = published ? -1 : os::holdLock(output.fd);
    ok = failedHere(os::closeFile(output.fd) == 0) && ok;
    output.fd = -1;
    if (published) {
        if (!ok)
            os::removeFile(output.path);  // it did not exist before this write
        return ok;
    }
    ok = ok && failedHere(os::renameOver(output.temporary, output.path));
    if (!ok && !output.temporary.empty())
        os::removeFile(output.temporary);
    os::releaseLock(lock);
    return ok;
}

} // namespace

std::string shownPath(const OutputPath &path) { return path.temp + "/" + path.below; }

void makeTempFolder(const std::string &temp) { os::makeFolder(temp); }

bool leavesItsFolder(const std::string &path) { return leaves(path, path.substr(nameStart(path))); }

Output *beginOutput(const OutputPath &where, int &error)
{
    error = 0;
    const std::string path = shownPath(where);
    const std::string::size_type start = nameStart(path);
    Output *output = new Output;
    output->path = path;
    output->folder = path.substr(0, start);
    output->name = path.substr(start);
    if (leaves(output->path, output->name)) {
        delete output;
        return nullptr;
    }
    makeMissingFolders(output->folder);
    removeAbandonedPartFiles(output->folder, output->name);
    output->fd = os::createUnnamed(output->folder);
    if (output->fd >= 0)
        return output;
    if (createNamed(*output))
        return output;
    error = errno;
    delete output;
    return nullptr;
}

void writeOutput(Output &output, const unsigned char *data, std::size_t size)
{
    if (!output.failed && !writeAll(output.fd, data, size)) {
        noteError(output, errno);
        output.failed = true;
    }
}

void failOutput(Output &output) { output.failed = true; }

bool outputFailed(const Output &output) { return output.failed; }

bool finishOutput(Output *output, int &error)
{
    const bool ok = publish(*output);
    error = ok ? 0 : output->error;
    delete output;
    return ok;
}
