#include "write_failure.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "os.h"

namespace {

// A name refused before any call was made, by leavesItsFolder's rules, or
// "" for a name it takes.
std::string refusedName(const std::string &path)
{
    switch (howItLeaves(path)) {
    case LeavingBy::colon:
        return "Windows reads a colon as a drive or a stream";
    case LeavingBy::climbing:
        return "the name leads out of temp";
    case LeavingBy::dotsAndSpaces:
        return "Windows reads a folder name of dots and spaces as another folder";
    case LeavingBy::device:
        return "Windows reads that name as a device";
    case LeavingBy::none:
        break;
    }
    return "";
}

// A cause that the errno value alone tells, or "".
std::string toldByTheError(int error)
{
    switch (error) {
    case ENOSPC:
        return "the disk is full";
#ifdef EDQUOT
    case EDQUOT:
        return "the disk quota is used up";
#endif
    case EFBIG:
        return "a file size limit is reached";
    case EROFS:
        return "the disk is read-only";
    case ENAMETOOLONG:
        return "the name is too long";
    case EINVAL:
    case EILSEQ:
        return "the system refuses the name";
    case ENOMEM:
        return "not enough memory";
    // The output wing refuses a link below temp with this alone: a walk
    // along the way by name would follow that link and see whatever it
    // leads to instead.
    case EXDEV:
        return "a link below temp leads out of it";
    default:
        return "";
    }
}

std::string shownFolder(const std::string &folder) { return folder.empty() ? "the current folder" : folder; }

// Why nothing can be made in folder, where that is known, or "".
std::string cannotWriteIn(const std::string &folder)
{
    const int refused = os::whyNotWritable(folder);
    if (refused == EROFS)
        return "the disk is read-only";
    if (refused != 0)
        return "no permission to write in " + shownFolder(folder);
    return "";
}

// What stands on the way to the output's folder, outermost first: temp,
// then each folder below it. `deepest` ends as the innermost folder found.
std::string inTheWay(const OutputPath &path, std::string &deepest)
{
    const std::string::size_type tempFolder = path.temp.find_last_of(os::folderSeparators);
    deepest = tempFolder == std::string::npos ? std::string() : path.temp.substr(0, tempFolder);
    // A temp in a root folder ("/temp", "C:\\temp") is in that root, not in
    // the current folder or the drive's current one that "" or "C:" names.
    if (tempFolder != std::string::npos && (deepest.empty() || deepest.back() == ':'))
        deepest = path.temp.substr(0, tempFolder + 1);
    std::vector<std::string> way{path.temp};
    for (std::string::size_type end = 0;
         (end = path.below.find_first_of(os::folderSeparators, end)) != std::string::npos; ++end)
        way.push_back(path.temp + "/" + path.below.substr(0, end));
    for (const std::string &folder : way) {
        switch (os::whatIsAt(folder)) {
        case os::Found::folder:
            deepest = folder;
            continue;
        case os::Found::linkToNothing:
            return folder + " is a link that leads nowhere";
        case os::Found::other:
            return folder + " is not a folder";
        case os::Found::nothing: {
            // The output wing makes none below an empty component.
            if (folder != path.temp && path.below.find_first_of(os::folderSeparators) == 0)
                return "no folders are made for an absolute name";
            const std::string why = cannotWriteIn(deepest);
            return why.empty() ? "there is no folder " + folder : why;
        }
        case os::Found::unknown:
            return "";
        }
    }
    return "";
}

// The system's own text, in the tool's lower case.
std::string systemText(int error)
{
    std::string text = std::strerror(error);
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// The cause as the failed call tells it, once nothing on the way or at
// the path showed one; deepest is the innermost folder found on the way.
std::string toldByTheCall(int error, const std::string &shown, const std::string &deepest)
{
    switch (error) {
    case EACCES:
    case EPERM: {
        const std::string why = cannotWriteIn(deepest);
        if (!why.empty())
            return why;
        // The folder lets files be made, but not this one replaced (an
        // immutable file, another user's file in a folder of their own).
        if (os::whatIsAt(shown) == os::Found::other)
            return "no permission to replace the file";
        return "no permission to write in " + shownFolder(deepest);
    }
    case EISDIR:
        return "there is a folder of that name";
    case ENOTDIR:
        return "a file is where a folder should be";
    case ENOENT:
        return "a folder on the way is missing";
    // A loop of links below temp (one at temp is seen on the way, as
    // leading nowhere).
#ifdef ELOOP
    case ELOOP:
        return "a link below temp leads out of it";
#endif
    // No call failed that said why (Windows' rename keeps its reason to
    // itself), and nothing on the way shows it.
    case 0:
        return "the image library could not save the picture";
    default:
        return systemText(error);
    }
}

}  // namespace

std::string writeFailureReason(const OutputPath &path, int error)
{
    const std::string shown = shownPath(path);
    if (error == 0) {
        const std::string refused = refusedName(path.below);
        if (!refused.empty())
            return refused;
    }
#ifdef ENOLINK
    // Only a temp beside a file named whole is refused so.
    if (error == ENOLINK)
        return path.temp + " is a link of another user's";
#endif
    const std::string told = toldByTheError(error);
    if (!told.empty())
        return told;
    std::string deepest;
    const std::string way = inTheWay(path, deepest);
    if (!way.empty())
        return way;
    if (os::whatIsAt(shown) == os::Found::folder)
        return "there is a folder of that name";
    if (os::refusesReplacement(shown))
        return "the file is read-only";
    for (const std::string &part : componentsOf(path.below))
        if (os::nameTooLong(part))
            return "the name is too long";
    return toldByTheCall(error, shown, deepest);
}
