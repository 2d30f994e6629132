// Part file names, their folders and the clean-up's bookkeeping, the same
// on every platform: how a name is made and recognised, where part files
// go, and what the one look through each parts folder found, by output. Whether a writer still holds a file,
// and its removal, are each system's own (os.h).
#include "part_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "os.h"

namespace {

// The longest name most file systems allow, in bytes.
const std::size_t nameLimit = 255;
// "." + up to 10 digits of process id + "-" + up to 3 digits of attempt + ".part".
const std::size_t longestSuffix = 1 + 10 + 1 + 3 + 5;
// "~" + 16 hex digits.
const std::size_t hashLength = 1 + 16;

const std::string_view partEnding = ".part";

std::uint64_t nameHash(const std::string &name)
{
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a: stable from run to run
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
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

bool allDigits(std::string_view text, std::size_t from, std::size_t to)
{
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

std::string partFileName(const std::string &outputName, int attempt)
{
    return "." + stemOf(outputName) + "." + std::to_string(os::processId()) + "-" + std::to_string(attempt) +
           std::string(partEnding);
}

namespace {

// The stem of a name of the shape partFileName gives, or "" for any other,
// and the process number it carries. Called for every part name in a
// folder: it allocates nothing.
std::string_view partFileStem(std::string_view name, unsigned long long *writer = nullptr)
{
    // "." stem "." digits "-" digits ".part", with a stem of at least one byte.
    if (name.size() < 1 + 1 + 1 + 1 + 1 + 1 + partEnding.size() || name[0] != '.' ||
        name.substr(name.size() - partEnding.size()) != partEnding)
        return std::string_view();
    const std::size_t end = name.size() - partEnding.size();
    const std::size_t dash = name.find_last_of('-', end - 1);
    if (dash == std::string_view::npos || !allDigits(name, dash + 1, end))
        return std::string_view();
    const std::size_t dot = name.find_last_of('.', dash);
    if (dot == std::string_view::npos || dot < 2 || !allDigits(name, dot + 1, dash))
        return std::string_view();
    if (writer) {
        *writer = 0;
        const unsigned long long most = ~0ull;  // so many digits that no process has them
        for (std::size_t i = dot + 1; i < dash; ++i)
            *writer = *writer > (most - 9) / 10 ? most : *writer * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return name.substr(1, dot - 1);
}

struct Leftover {
    int folder;  // where it is
    std::string name;
    unsigned long long writer;  // the process number in its name
};

// What the looks through a parts folder found: its part files by stem.
using Leftovers = std::unordered_map<std::string, std::vector<Leftover>>;

void lookThrough(int folder, Leftovers &found)
{
    for (std::string &name : os::namesEndingWith(folder, std::string(partEnding))) {
        unsigned long long writer = 0;
        const std::string stem(partFileStem(name, &writer));
        if (!stem.empty())
            found[stem].push_back(Leftover{folder, std::move(name), writer});
    }
}

// A folder of outputs as the run knows its parts folder.
struct Parts {
    int folder = -1;  // the folder of outputs (the caller's number)
    int fd = -1;      // the parts folder; -1 when there is none
    bool looked = false;
    Leftovers leftovers;
};

std::unordered_map<std::string, Parts> &partsByFolder()
{
    static std::unordered_map<std::string, Parts> parts;
    return parts;
}

void removeIfEmpty(Parts &parts)
{
    if (parts.fd < 0)
        return;
    // Closed first: Windows removes no folder that is open.
    os::closeFolder(parts.fd);
    parts.fd = -1;
    os::removeEmptyFolder(parts.folder, partsFolderName);
}

} // namespace

// A run leaves no parts folder of its own behind: each is removed at the
// end when nothing is in it (another run may be writing there still).
void removeEmptyPartsFolders()
{
    for (auto &entry : partsByFolder())
        removeIfEmpty(entry.second);
}

const char partsFolderName[] = ".spriteconv-parts";

bool isPartFileName(std::string_view name) { return !partFileStem(name).empty(); }

int partsFolderOf(const std::string &key, int folder, bool make)
{
    static const bool removedAtTheEnd = std::atexit(removeEmptyPartsFolders) == 0;
    (void)removedAtTheEnd;
    Parts &parts = partsByFolder()[key];
    parts.folder = folder;
    if (parts.fd < 0 && make) {
        parts.fd = os::openBelow(folder, partsFolderName);
        if (parts.fd < 0 && errno == ENOENT) {
            os::makeSharedFolderIn(folder, partsFolderName);
            parts.fd = os::openBelow(folder, partsFolderName);
        }
    }
    // Where another user may rename what is in it (its own folder, in a
    // temp shared with others), a part file there could be swapped for one
    // of that user's before its rename: the run refuses it.
    if (parts.fd >= 0 && !os::keepsOthersOut(parts.fd, folder)) {
        errno = EACCES;
        return -1;
    }
    return parts.fd;
}

void partsFolderLost(const std::string &key)
{
    Parts &parts = partsByFolder()[key];
    os::closeFolder(parts.fd);
    parts.fd = -1;
}

void leavePartsFolder(const std::string &key)
{
    const auto found = partsByFolder().find(key);
    if (found == partsByFolder().end())
        return;
    removeIfEmpty(found->second);
    partsByFolder().erase(found);
}

void removeAbandonedPartFiles(const std::string &key, int folder, const std::string &outputName)
{
    Parts &parts = partsByFolder()[key];
    parts.folder = folder;
    if (!parts.looked) {
        // One look per folder, however many outputs go there, and none at
        // all where no run has left a parts folder.
        parts.looked = true;
        if (parts.fd < 0)
            parts.fd = os::openBelow(folder, partsFolderName);
        const bool none = parts.fd < 0 && errno == ENOENT;
        if (parts.fd >= 0)
            lookThrough(parts.fd, parts.leftovers);
        // A writer that cannot use the parts folder (another user's, a
        // link, one where others may rename its files) writes its part file
        // beside its output: while the folder refuses this run, that is
        // where this run's own leftovers are.
        if (!none && (parts.fd < 0 || !os::mayCreateIn(folder, partsFolderName) ||
                      !os::keepsOthersOut(parts.fd, folder)))
            lookThrough(folder, parts.leftovers);
    }
    const auto mine = parts.leftovers.find(stemOf(outputName));
    if (mine == parts.leftovers.end())
        return;
    for (const Leftover &leftover : mine->second)
        os::removeUnlessHeld(leftover.folder, leftover.name, leftover.writer);
    parts.leftovers.erase(mine);
}
