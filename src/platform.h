// What the converter needs from the operating system: the "temp" folder,
// whole-file reads, files replaced safely, and the console pause.
// Each call hides its platform's spelling behind one name. platform.cpp
// holds what both platforms share (the name rules, the replace-whole-or-
// nothing sequence); the build adds platform_unix.cpp or platform_win.cpp,
// which hold each system's own calls, declared at the end of this header.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Makes a write beyond the user's file size limit fail like any other
// failed write, to be reported, instead of ending the process.
void ignoreFileSizeSignal();

// True when path could name something other than a file inside the folder
// it begins with: some component is ".."; on Windows also a component made
// only of dots and spaces, which Windows may read as ".." or as another
// folder, any colon (a drive, or a stream of another file), and a last
// component that names a device ("nul", "com1.bmp", "COM" and a
// superscript digit).
bool leavesItsFolder(const std::string &path);

// Makes the console show the names the tool prints and read the names typed
// in the encoding the tool reads them in (UTF-8 where Windows runs the
// program in UTF-8), until the process ends. Nothing elsewhere.
void prepareConsole();

// Creates "temp" in the current directory; an existing folder or a failure
// is not reported here (a failed write into it is).
void makeTempFolder();

// Reads a whole regular file. False when it cannot be opened or read, is not
// a regular file, names a device, or is larger than maxBytes.
bool readWholeFile(const std::string &path, std::size_t maxBytes, std::vector<unsigned char> &bytes);

// A file written beside its final path and renamed over it only once
// complete, so that an existing file is either replaced whole or left as
// it was, and no stray file remains after a failure. The path itself is
// replaced: a symbolic link there is replaced by the file, never written
// through. The path's folders that are missing are made first (none when a
// component of them is empty: an absolute name below temp), and stay, empty,
// when the write fails; then part files a killed run left for the same path
// are removed.
struct Replacement {
    std::string path;
    std::string temporary;  // empty while the file has no name yet
    int fd = -1;
    bool failed = false;    // some write failed; commitReplacement will not publish it
};

// False when the temporary file cannot be created (for instance when the
// folder does not exist).
bool beginReplacement(const std::string &path, Replacement &r);
void writeReplacement(Replacement &r, const unsigned char *data, std::size_t size);
// Closes the temporary file and renames it over the path when every write
// succeeded; otherwise removes it. True when the path now holds the file.
bool commitReplacement(Replacement &r);

// The console pause after a dialogue: waits for one key on a terminal and
// does nothing when standard input is not one.
void pauseConsole();

// --- What platform.cpp asks of platform_unix.cpp or platform_win.cpp ------
// The converter calls none of these.
namespace os {

// What ends a folder name in a path.
extern const char folderSeparators[];
// Characters that never belong to a name of a file inside its folder.
extern const char refusedCharacters[];
// True when a component other than ".." could name something outside the
// folder that holds it, or another folder than the one written.
bool leadsElsewhere(const std::string &component);
// True when a file name names a device, whatever folder it is in.
bool namesADevice(const std::string &name);

// A file descriptor for reading the file at path, or -1; it never waits for
// a writer on the other end (a named pipe is refused afterwards), and lets
// other processes read, replace or remove the file meanwhile.
int openForReading(const std::string &path);
// Creates path, which must not exist yet, for writing; -1 with errno set
// (EEXIST when the name is taken).
int createNew(const std::string &path);
long readSome(int fd, void *buf, std::size_t n);
long writeSome(int fd, const void *buf, std::size_t n);
int closeFile(int fd);

// A file with no name in folder ("" for the current one), linked in later
// with linkUnnamed; false where the system has no such files.
bool createUnnamed(const std::string &folder, Replacement &r);
bool linkUnnamed(Replacement &r, const std::string &name);
// Gives fd's file the permissions of the regular file at path, if any, so
// that a replaced file keeps what its owner gave it.
void keepPermissions(int fd, const std::string &path);
// Renames from over to; false when to is not replaced.
bool renameOver(const std::string &from, const std::string &to);
// Removes the file at path; false when it is still there.
bool removeFile(const std::string &path);
// Makes the folder at path, as "temp" is made; an existing one or a
// failure is not reported here (a failed write into it is).
void makeFolder(const std::string &path);

#ifdef _WIN32
// A name in the process code page as Windows' wide calls take it, which
// have no limit of their own on a path's length; "" when it is not a name.
std::wstring wideName(const std::string &name);
// The reverse, for names the system gives.
std::string narrowName(const wchar_t *name);
#endif

} // namespace os
