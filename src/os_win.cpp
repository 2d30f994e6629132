// The system seam on Windows: files opened, renamed and removed through
// Windows' wide calls and read and written through the C run-time's
// descriptors in binary mode, its reading of names (dots and spaces,
// colons, devices), the console's code pages and cmd.exe's pause. Windows
// has no unnamed files, no file size signal, no Unix permissions to keep and
// no lock to take: an open file cannot be deleted, so a writer's open handle
// holds its part file, and between its close and its rename, which Windows
// needs in that order, only the writer's process number in the file's name
// protects it. Names are in the process code page: UTF-8 where the
// program's manifest is honoured, the user's ANSI code page elsewhere.
#include "os.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

namespace {

// How long a file that another process holds is waited for: another run
// reading it, or renaming over it, holds it for a moment only. A file held
// longer than this is reported as any other that cannot be read or written.
const DWORD sharingWaitMs = 2000;
const DWORD sharingPollMs = 2;

// Repeats attempt() while it fails because another process holds the file;
// with alsoDenied, also while it is refused (Windows refuses to replace a
// file that another process has open, sharing or not).
template <typename Attempt>
bool whileHeldElsewhere(Attempt attempt, bool alsoDenied)
{
    const DWORD began = GetTickCount();
    for (;;) {
        if (attempt())
            return true;
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          (alsoDenied && error == ERROR_ACCESS_DENIED);
        if (!held || GetTickCount() - began >= sharingWaitMs)
            return false;
        Sleep(sharingPollMs);
    }
}

UINT outputPageBefore = 0;
UINT inputPageBefore = 0;

// The console belongs to the command interpreter too: it gets its own code
// pages back when the tool ends, by a return from main or by exit (a killed
// process cannot give them back).
void restoreConsole()
{
    SetConsoleOutputCP(outputPageBefore);
    SetConsoleCP(inputPageBefore);
}


std::wstring wideName(const std::string &name)
{
    if (name.empty())
        return std::wstring();
    const int size = static_cast<int>(name.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), size, &wide[0], length);
    return wide;
}

std::string narrowName(const wchar_t *name)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, name, -1, &narrow[0], length, nullptr, nullptr);
    narrow.pop_back();  // the terminating zero
    return narrow;
}

// True when process `writer`, other than this one, is running.
bool writerRuns(unsigned long long writer)
{
    if (writer == static_cast<unsigned long long>(_getpid()))
        return false;  // this run's own leftovers are from an earlier attempt
    if (writer > MAXDWORD)
        return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(writer));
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

// True when the names are the same as Windows compares them: without regard
// to case.
bool sameName(const std::wstring &a, const std::wstring &b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// True when file is the entry `name` of the folder open as dir itself, not
// a file that the name leads to. Wine shows a Unix symbolic link as the
// file or folder it points to, with no reparse attribute, and removes,
// renames or writes into that through any handle or name of the link: there
// only the handle's own path, compared with the folder's, tells them apart.
// On Windows the handle is the link itself, which the reparse attribute has
// already refused. Where the system gives no path, whenUnknown is the answer.
bool isTheEntryItself(HANDLE file, HANDLE dir, const std::string &name, bool whenUnknown)
{
    std::wstring expected = pathOnVolume(dir);
    std::wstring entry = wideName(name);
    // Windows drops a name's trailing dots and spaces before looking it up.
    while (!entry.empty() && (entry.back() == L'.' || entry.back() == L' '))
        entry.pop_back();
    const std::wstring actual = pathOnVolume(file);
    if (expected.empty() || entry.empty() || actual.empty())
        return whenUnknown;
    if (expected.back() != L'\\')
        expected += L'\\';
    return sameName(actual, expected + entry);
}

// The folders of os.h's numbers: a folder is its path and the handles that
// keep it and every folder between it and temp in place. They are opened
// without sharing removal, so that while the run holds them none can be
// renamed, removed or replaced by a reparse point, and the path keeps
// naming the folder that was checked.
struct Folder {
    std::string path;  // as given, without a separator at its end
    std::vector<HANDLE> held;
};

std::vector<Folder> &folderTable()
{
    static std::vector<Folder> table;
    return table;
}

int keepFolder(Folder folder)
{
    std::vector<Folder> &table = folderTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].held.empty()) {
            table[i] = std::move(folder);
            return static_cast<int>(i);
        }
    table.push_back(std::move(folder));
    return static_cast<int>(table.size() - 1);
}

const Folder *folderAt(int folder)
{
    const std::vector<Folder> &table = folderTable();
    if (folder < 0 || static_cast<std::size_t>(folder) >= table.size() || table[folder].held.empty())
        return nullptr;
    return &table[folder];
}

std::string pathIn(int folder, const std::string &name)
{
    const Folder *found = folderAt(folder);
    return (found ? found->path : std::string("?")) + "\\" + name;
}

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    default:
        return EIO;
    }
}

// A folder held as Folder describes; INVALID_HANDLE_VALUE with errno set,
// EXDEV for a reparse point (or, under Wine, a link) when asItself.
HANDLE holdFolder(const std::string &path, HANDLE parent, const std::string &name)
{
    const bool asItself = parent != INVALID_HANDLE_VALUE;
    const HANDLE dir = CreateFileW(wideName(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | (asItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (dir == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return dir;
    }
    BY_HANDLE_FILE_INFORMATION info;
    int refused = 0;
    if (!GetFileInformationByHandle(dir, &info))
        refused = EIO;
    else if (asItself && ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !isTheEntryItself(dir, parent, name, true)))
        refused = EXDEV;
    else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        refused = ENOTDIR;
    if (refused == 0)
        return dir;
    CloseHandle(dir);
    errno = refused;
    return INVALID_HANDLE_VALUE;
}

} // namespace

namespace os {

const char folderSeparators[] = "/\\";
// A colon in a name is a drive ("C:x") or a stream of another file
// ("temp/C" for "temp/C:x.bmp"), never a file of the folder.
const char refusedCharacters[] = ":";

// Windows drops trailing dots and spaces from a name, and one trailing dot
// from a folder's, before the file system sees them: a component made only
// of dots and spaces, such as "...", ". ." or ".. ", then names the parent
// ("..." becomes ".."), another folder than the one written (". ." becomes
// ". "), or a folder no Windows program can make; never one a user meant.
// "." alone is the folder itself, as everywhere.
bool leadsElsewhere(const std::string &component)
{
    return component.size() > 1 && component.find_first_not_of(". ") == std::string::npos &&
           component.find('.') != std::string::npos;
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, and COM and LPT with a
// superscript 1, 2 or 3, in any case, with any extension and with spaces
// before it. Read in the process code page, as Windows reads the name.
bool namesADevice(const std::string &name)
{
    // Neither "." nor " " is ever part of another character in a code page.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    wchar_t wide[8];
    const int length = base.size() > 8 ? 0
                                        : MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, base.data(),
                                                              static_cast<int>(base.size()), wide, 8);
    if (length < 3 || length > 4)
        return false;
    for (int i = 0; i < length; ++i)
        if (wide[i] >= L'a' && wide[i] <= L'z')
            wide[i] = static_cast<wchar_t>(wide[i] - L'a' + L'A');
    const std::wstring upper(wide, static_cast<std::size_t>(length));
    if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL")
        return true;
    if (length != 4 || (upper.compare(0, 3, L"COM") != 0 && upper.compare(0, 3, L"LPT") != 0))
        return false;
    const wchar_t n = upper[3];
    return (n >= L'1' && n <= L'9') || n == 0x00B9 || n == 0x00B2 || n == 0x00B3;
}

int openForReading(const std::string &path)
{
    // Shared every way, so that another run may replace or remove the file
    // while this one reads it; a run that holds it without sharing (while
    // renaming over it) is waited for.
    const std::wstring name = wideName(path);
    HANDLE file = INVALID_HANDLE_VALUE;
    whileHeldElsewhere(
        [&] {
            file = CreateFileW(name.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            return file != INVALID_HANDLE_VALUE;
        },
        false);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), O_RDONLY | O_BINARY);
    if (fd < 0)
        CloseHandle(file);
    return fd;
}

long readSome(int fd, void *buf, std::size_t n) { return _read(fd, buf, static_cast<unsigned>(n)); }
long writeSome(int fd, const void *buf, std::size_t n) { return _write(fd, buf, static_cast<unsigned>(n)); }
int closeFile(int fd) { return _close(fd); }

void makeFolder(const std::string &path) { CreateDirectoryW(wideName(path).c_str(), nullptr); }

int openTop(const std::string &path, bool /*anyOwner*/)
{
    // Temp is followed wherever it leads, whoever made it: Windows says who
    // may change a folder by its access rules, not by an owner to compare
    // with this process's user (the reference says so).
    const HANDLE dir = holdFolder(path, INVALID_HANDLE_VALUE, "");
    if (dir == INVALID_HANDLE_VALUE)
        return -1;
    std::string kept = path;
    while (kept.size() > 1 && (kept.back() == '/' || kept.back() == '\\'))
        kept.pop_back();
    return keepFolder(Folder{kept, {dir}});
}

int openBelow(int top, const std::string &below)
{
    // Windows has no call that opens a name relative to a folder and stays
    // inside it: each folder is opened as itself, a reparse point refused,
    // and held, so that the path checked is the path written through.
    const Folder *start = folderAt(top);
    if (!start) {
        errno = EBADF;
        return -1;
    }
    Folder folder{start->path, {}};
    HANDLE parent = start->held.back();
    auto giveUp = [&](int error) {
        for (HANDLE handle : folder.held)
            CloseHandle(handle);
        errno = error;
        return -1;
    };
    for (HANDLE handle : start->held) {
        HANDLE copy = INVALID_HANDLE_VALUE;
        if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return giveUp(EMFILE);
        folder.held.push_back(copy);
    }
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type end = below.find('/', begin);
        const std::string name = below.substr(begin, end == std::string::npos ? end : end - begin);
        const std::string path = folder.path + "\\" + name;
        const HANDLE dir = holdFolder(path, parent, name);
        if (dir == INVALID_HANDLE_VALUE)
            return giveUp(errno);
        folder.held.push_back(dir);
        folder.path = path;
        parent = dir;
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return keepFolder(std::move(folder));
}

void makeFolderIn(int folder, const std::string &name)
{
    // Windows drops every trailing dot and space of the last name it is
    // given, but only one trailing dot of a folder between others. Where
    // the two differ ("b ", "b .", "c.."), the folder made ("b", "c") would
    // not be the one that the output is written through.
    std::string::size_type end = name.size();
    if (end > 0 && name[end - 1] == '.')
        --end;
    if (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' '))
        return;
    if (folderAt(folder))
        CreateDirectoryW(wideName(pathIn(folder, name)).c_str(), nullptr);
}

// Windows' access lists say it only when a file is made there.
void makeSharedFolderIn(int folder, const std::string &name) { makeFolderIn(folder, name); }

bool mayCreateIn(int, const std::string &) { return true; }

bool keepsOthersOut(int, int) { return true; }

void removeEmptyFolder(int folder, const std::string &name)
{
    if (folderAt(folder))
        RemoveDirectoryW(wideName(pathIn(folder, name)).c_str());
}

void closeFolder(int folder)
{
    std::vector<Folder> &table = folderTable();
    if (!folderAt(folder))
        return;
    for (HANDLE handle : table[folder].held)
        CloseHandle(handle);
    table[folder] = Folder{};
}

int createNew(int folder, const std::string &fileName)
{
    // Not shared for removal: while it is open, no other run's clean-up can
    // take it.
    const std::wstring name = wideName(pathIn(folder, fileName));
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), O_WRONLY | O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        DeleteFileW(name.c_str());
        errno = EMFILE;
    }
    return fd;
}

int createUnnamed(int) { return -1; }

bool linkUnnamed(int, int, const std::string &)
{
    errno = ENOSYS;
    return false;
}

bool flushFile(int fd)
{
    // Local file systems report every error at the write; a network share
    // may keep one for the flush that a close makes, so that flush is made
    // first there.
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    wchar_t system[MAX_PATH + 1] = L"";
    if (GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1)) {
        for (const wchar_t *local : {L"NTFS", L"ReFS", L"FAT", L"FAT32", L"exFAT"})
            if (sameName(system, local))
                return true;
    }
    if (FlushFileBuffers(file))
        return true;
    errno = EIO;
    return false;
}

void keepPermissions(int, int, const std::string &) {}

bool renameOver(int fromFolder, const std::string &from, int toFolder, const std::string &to)
{
    // Windows refuses to overwrite a read-only file in place, and so does
    // the tool, whichever way the file system would treat the rename. No
    // file replaces a folder: neither is worth waiting for.
    const std::wstring target = wideName(pathIn(toFolder, to));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    const std::wstring source = wideName(pathIn(fromFolder, from));
    return whileHeldElsewhere(
        [&] { return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0; }, true);
}

bool removeFile(int folder, const std::string &name) { return DeleteFileW(wideName(pathIn(folder, name)).c_str()) != 0; }

// The writer's open file is what holds it.
void lockFile(int) {}

int holdLock(int) { return -1; }

void releaseLock(int) {}

bool stillNamedBy(int, const std::string &, int) { return true; }

std::vector<std::string> namesEndingWith(int folder, const std::string &ending)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(wideName(pathIn(folder, "*" + ending)).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(narrowName(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

void removeUnlessHeld(int folder, const std::string &name, unsigned long long writer)
{
    // Opened for nobody else to share: a writer still holding its file open
    // makes this fail, and it is left alone. A link is opened as itself, so
    // that a link to a file elsewhere is seen and left.
    const Folder *dir = folderAt(folder);
    if (!dir)
        return;
    const HANDLE file = CreateFileW(wideName(pathIn(folder, name)).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (GetFileInformationByHandle(file, &info) && !(info.dwFileAttributes & notPlain) &&
        isTheEntryItself(file, dir->held.back(), name, false) && !writerRuns(writer)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(file);
}

Found whatIsAt(const std::string &path)
{
    const std::wstring name = wideName(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                   ? Found::nothing
                   : Found::unknown;
    }
    // A link's own attributes: whether it leads anywhere is seen by opening
    // what it leads to.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        const HANDLE target =
            CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (target == INVALID_HANDLE_VALUE)
            return Found::linkToNothing;
        BY_HANDLE_FILE_INFORMATION info;
        const bool folder =
            GetFileInformationByHandle(target, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        CloseHandle(target);
        return folder ? Found::folder : Found::other;
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Found::folder : Found::other;
}

// A folder's read-only attribute does not keep files out of it, and its
// access rights are seen only by trying.
int whyNotWritable(const std::string &) { return 0; }

bool refusesReplacement(const std::string &path)
{
    const DWORD attributes = GetFileAttributesW(wideName(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows takes names of up to 255 UTF-16 units, and says only that it
// cannot make a longer one.
bool nameTooLong(const std::string &component)
{
    return MultiByteToWideChar(CP_ACP, 0, component.data(), static_cast<int>(component.size()), nullptr, 0) > 255;
}

long processId() { return _getpid(); }

void ignoreFileSizeSignal() {}

// A write into a pipe nobody reads fails there with no signal.
void ignoreBrokenPipe() {}

void prepareConsole()
{
    // Older Windows ignores the manifest: names are then in the ANSI code
    // page, and the console keeps its own.
    if (GetACP() != CP_UTF8)
        return;
    outputPageBefore = GetConsoleOutputCP();
    inputPageBefore = GetConsoleCP();
    if (outputPageBefore == 0 || inputPageBefore == 0)
        return;  // no console: output and input are bytes as they are
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    std::atexit(restoreConsole);
}

bool consoleIsOwn()
{
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode))
        return false;  // input from a pipe or a file: a script's run, which nobody watches
    // A console window of cmd.exe's counts cmd.exe and the tool; a console
    // that Windows made for the tool alone (Explorer's start) counts the tool.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void pauseConsole()
{
    std::cout.flush();
    std::system("pause");
    // Keys typed during the pause stay with it, not with the next program.
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

} // namespace os
