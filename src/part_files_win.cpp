// Part files on Windows: an open file cannot be deleted, so a writer's open
// handle holds its part file; between its close and its rename, which
// Windows needs in that order, only the writer's process number in the
// file's name protects it. There is no lock to take or to hand on.
#include "part_files.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include <process.h>
#include <windows.h>

#include "platform.h"

namespace {

// True when the process whose number a part file's name carries is running.
bool writerLives(const std::string &name)
{
    const std::size_t dash = name.rfind('-');
    const std::size_t dot = dash == std::string::npos ? std::string::npos : name.rfind('.', dash);
    if (dot == std::string::npos || dot + 1 >= dash)
        return false;
    const unsigned long pid = std::strtoul(name.c_str() + dot + 1, nullptr, 10);
    if (pid == static_cast<unsigned long>(os::processId()))
        return false;  // this run's own leftovers are from an earlier attempt
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's, and running
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// The path of an open file or folder from the root of its volume, "" when
// the system gives none.
std::wstring pathOnVolume(HANDLE handle)
{
    // The longest path Windows has, in characters, with room for the header.
    std::vector<unsigned char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    if (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size())))
        return std::wstring();
    const FILE_NAME_INFO *info = reinterpret_cast<const FILE_NAME_INFO *>(buffer.data());
    return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

// True when file is the entry `name` of folder itself, not a file that the
// name leads to. Wine shows a Unix symbolic link as the file it points to,
// with no reparse attribute, and removes or renames that file through any
// handle or name of the link: there only the handle's own path, compared
// with the folder's, tells them apart. On Windows the handle is
// the link itself, which the reparse attribute has already refused.
bool isTheEntryItself(HANDLE file, const std::string &folder, const std::string &name)
{
    const HANDLE dir = CreateFileW(os::wideName(folder.empty() ? "." : folder).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE)
        return false;
    std::wstring expected = pathOnVolume(dir);
    CloseHandle(dir);
    const std::wstring entry = os::wideName(name);
    if (expected.empty() || entry.empty())
        return false;
    if (expected.back() != L'\\')
        expected += L'\\';
    return pathOnVolume(file) == expected + entry;
}

} // namespace

namespace os {

long processId() { return _getpid(); }

std::vector<std::string> partFileCandidates(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(wideName(folder + "*.part").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = narrowName(entry.cFileName);
        if (isPartFileName(name))
            names.push_back(std::move(name));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

void removeIfAbandoned(const std::string &folder, const std::string &name)
{
    // Opened for nobody else to share: a writer still holding its file open
    // makes this fail, and it is left alone. A link is opened as itself, so
    // that a link to a file elsewhere is seen and left.
    const HANDLE file = CreateFileW(wideName(folder + name).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (GetFileInformationByHandle(file, &info) && !(info.dwFileAttributes & notPlain) &&
        isTheEntryItself(file, folder, name) && !writerLives(name)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(file);
}

} // namespace os

void lockPartFile(int) {}

int holdPartFileLock(int) { return -1; }

void releasePartFileLock(int) {}

bool stillNamedBy(const std::string &, int) { return true; }
