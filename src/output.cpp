// The output wing, the same on every platform: which output names stay in
// their folder, the folders an output needs, and the order in which an
// output is created, written, named and renamed. Each system's own calls
// are behind os.h; part file names and leftovers are in part_files.cpp.
#include "output.h"

#include <cerrno>
#include <unordered_map>
#include <vector>

#include "os.h"
#include "part_files.h"

struct Output {
    std::string name;       // the file's name in its folder
    std::string temporary;  // the part file's name there; empty while the file has no name
    std::string folderKey;  // temp and the folders below it, as foldersFound knows them
    int folder = -1;        // where it goes; the run's own, not the output's to close
    int parts = -1;         // where its part file is: its parts folder, or folder itself
    bool ownsFolder = false;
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

// The folders of a name below temp (what comes before its last component),
// without empty ones and "."; none are made when there was one (an absolute name
// below temp, or "a//b"): such an output is written only where its folders
// already are.
struct Folders {
    std::vector<std::string> names;
    bool mayBeMade = true;
};

Folders foldersOf(const std::string &below)
{
    Folders folders;
    const std::string::size_type last = nameStart(below);
    for (std::string::size_type begin = 0, end; begin < last; begin = end + 1) {
        end = below.find_first_of(os::folderSeparators, begin);
        const std::string name = below.substr(begin, end - begin);
        if (name.empty())
            folders.mayBeMade = false;
        else if (name != ".")  // the folder itself, which Windows would not open as a folder of its own
            folders.names.push_back(name);
    }
    return folders;
}

std::string joined(const std::vector<std::string> &names, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + names[i];
    return path;
}

// The folders the run has found, each under temp's own name and the path
// below it, kept open for the run: a folder is looked up, and made, once,
// and each later output goes into that very folder, whatever has been put
// at its name meanwhile. A run that writes into more folders than a
// process may hold open opens the rest for each output.
const std::size_t mostFoldersKept = 256;
std::unordered_map<std::string, int> &foldersFound()
{
    static std::unordered_map<std::string, int> found;
    return found;
}

// The folder `below` (as joined) inside temp, which must be open as top.
// Its missing folders are made, outermost first, when folders.mayBeMade:
// each with mkdirat in the one above it and then opened from there, never
// through a link, so that a folder swapped for a link between the two is
// refused rather than written through.
int openOrMake(int top, const Folders &folders)
{
    const int whole = os::openBelow(top, joined(folders.names, folders.names.size()));
    if (whole >= 0 || errno != ENOENT || !folders.mayBeMade)
        return whole;
    int above = top;
    for (std::size_t i = 0; i < folders.names.size(); ++i) {
        int next = os::openBelow(top, joined(folders.names, i + 1));
        if (next < 0 && errno == ENOENT) {
            os::makeFolderIn(above, folders.names[i]);
            next = os::openBelow(above, folders.names[i]);
        }
        const int saved = errno;
        if (above != top)
            os::closeFolder(above);
        errno = saved;
        if (next < 0)
            return -1;
        above = next;
    }
    return above;
}

// Finds the output's folder; false with errno set.
bool findFolder(Output &output, const OutputPath &where)
{
    const Folders folders = foldersOf(where.below);
    const std::string key = where.temp + '\0' + joined(folders.names, folders.names.size());
    output.folderKey = key;
    auto &found = foldersFound();
    const auto known = found.find(key);
    if (known != found.end()) {
        output.folder = known->second;
        return true;
    }
    const auto topKnown = found.find(where.temp);
    int top = topKnown != found.end() ? topKnown->second : os::openTop(where.temp, where.placedByUser);
    if (top < 0)
        return false;  // not kept: temp may yet be made
    if (topKnown == found.end())
        found.emplace(where.temp, top);
    if (folders.names.empty()) {
        output.folder = top;
        return true;
    }
    const int folder = openOrMake(top, folders);
    if (folder < 0)
        return false;
    output.folder = folder;
    if (found.size() < mostFoldersKept)
        found.emplace(key, folder);
    else
        output.ownsFolder = true;
    return true;
}

// The folder that the output's part file goes in: its parts folder, or
// where that cannot be had (another user's, a link), its own folder.
int partsFor(Output &output)
{
    const int parts = partsFolderOf(output.folderKey, output.folder, true);
    return parts >= 0 ? parts : output.folder;
}

// Gives the output a hidden name in its parts folder, so that the final
// rename never crosses file systems: tries part names in turn while
// place(name) fails because the name is taken (errno EEXIST), and stops at
// any other failure.
template <typename Place>
bool takePartName(Output &output, Place place)
{
    output.parts = partsFor(output);
    int foundAgain = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        output.temporary = partFileName(output.name, attempt);
        if (place(output.temporary))
            return true;
        // Another run that has ended took the parts folder away, empty,
        // since this one found it. With many runs ending at once that can
        // happen every time it is made again: the output's own folder,
        // which no run takes away, will then do.
        if (errno == ENOENT && output.parts != output.folder) {
            if (foundAgain++ < 16) {
                partsFolderLost(output.folderKey);
                output.parts = partsFor(output);
            } else {
                output.parts = output.folder;
            }
            --attempt;
            continue;
        }
        // A parts folder this run may not write in (another user's): the
        // output's own folder will do.
        if ((errno == EACCES || errno == EPERM) && output.parts != output.folder) {
            output.parts = output.folder;
            --attempt;
            continue;
        }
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
        output.fd = os::createNew(output.parts, temporary);
        if (output.fd < 0)
            return false;
        os::lockFile(output.fd);
        if (os::stillNamedBy(output.parts, temporary, output.fd))
            return true;
        // Another run cleaning up took the name between its creation and
        // the lock: it took nothing of ours, so start again under a new name.
        os::closeFile(output.fd);
        output.fd = -1;
        errno = EEXIST;
        return false;
    });
}

// Gives a file written without a name its output's name (published), or
// where the path exists (or appeared meanwhile) a part name beside it, to
// be renamed over as for a file that had a name from the start. It is held
// before it gets that name, so that no other run ever takes it for an
// abandoned part file.
bool nameUnnamed(Output &output, bool &published)
{
    if (os::linkUnnamed(output.fd, output.folder, output.name)) {
        published = true;
        return true;
    }
    os::lockFile(output.fd);
    return takePartName(output, [&](const std::string &temporary) {
        return os::linkUnnamed(output.fd, output.parts, temporary);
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
    // The last write errors show before the file has the output's name: a
    // published output is never taken back, since another run may have put
    // its own whole output there by the time this one learns of an error.
    ok = ok && failedHere(os::flushFile(output.fd));
    bool published = false;  // the path names the new file already
    if (ok && output.temporary.empty())
        ok = failedHere(nameUnnamed(output, published));
    if (ok && !published)
        os::keepPermissions(output.fd, output.folder, output.name);
    // The part file stays locked through the rename, after its close.
    const int lock = published ? -1 : os::holdLock(output.fd);
    const bool closed = os::closeFile(output.fd) == 0;
    output.fd = -1;
    // Once published, the file was whole and flushed: a close that still
    // fails changes nothing of it.
    if (published)
        return true;
    ok = failedHere(closed) && ok;
    ok = ok && failedHere(os::renameOver(output.parts, output.temporary, output.folder, output.name));
    if (!ok && !output.temporary.empty())
        os::removeFile(output.parts, output.temporary);
    os::releaseLock(lock);
    return ok;
}

void endOutput(Output *output)
{
    if (output->ownsFolder) {
        leavePartsFolder(output->folderKey);
        os::closeFolder(output->folder);
    }
    delete output;
}

} // namespace

std::string shownPath(const OutputPath &path) { return path.temp + "/" + path.below; }

void makeTempFolder(const std::string &temp) { os::makeFolder(temp); }

std::vector<std::string> componentsOf(const std::string &path)
{
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type end = path.find_first_of(os::folderSeparators, begin);
        parts.push_back(path.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

LeavingBy howItLeaves(const std::string &path)
{
    if (path.find_first_of(os::refusedCharacters) != std::string::npos)
        return LeavingBy::colon;
    const std::vector<std::string> parts = componentsOf(path);
    for (const std::string &part : parts)
        if (part == "..")
            return LeavingBy::climbing;
    for (const std::string &part : parts)
        if (os::leadsElsewhere(part))
            return LeavingBy::dotsAndSpaces;
    if (os::namesADevice(parts.back()))
        return LeavingBy::device;
    return LeavingBy::none;
}

bool leavesItsFolder(const std::string &path) { return howItLeaves(path) != LeavingBy::none; }

bool folderFoundBeneathTemp(const OutputPath &path)
{
    const int top = os::openTop(path.temp, path.placedByUser);
    if (top < 0)
        return false;
    const Folders folders = foldersOf(path.below);
    bool found = true;
    if (!folders.names.empty()) {
        const int folder = os::openBelow(top, joined(folders.names, folders.names.size()));
        found = folder >= 0;
        os::closeFolder(folder);
    }
    os::closeFolder(top);
    return found;
}

Output *beginOutput(const OutputPath &where, int &error)
{
    error = 0;
    Output *output = new Output;
    output->name = where.below.substr(nameStart(where.below));
    // Temp is the user's, wherever it is: only what lies below it must stay there.
    if (leavesItsFolder(where.below)) {
        delete output;
        return nullptr;
    }
    if (!findFolder(*output, where)) {
        error = errno;
        endOutput(output);
        return nullptr;
    }
    removeAbandonedPartFiles(output->folderKey, output->folder, output->name);
    output->fd = os::createUnnamed(output->folder);
    if (output->fd >= 0)
        return output;
    if (createNamed(*output))
        return output;
    error = errno;
    endOutput(output);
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

void endWriting() { removeEmptyPartsFolders(); }

bool finishOutput(Output *output, int &error)
{
    const bool ok = publish(*output);
    error = ok ? 0 : output->error;
    endOutput(output);
    return ok;
}
