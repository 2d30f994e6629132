// The system seam: every call the tool makes to the operating system that
// the two systems spell differently, each under one name for both. The build
// adds os_unix.cpp or os_win.cpp, which hold each system's own calls and
// nothing else. A call that both systems' C libraries spell alike is made
// where it is needed instead: source_file.cpp's fstat, for a source's type
// and size. Only plain values
// cross it: file descriptors, names, byte counts, process numbers. What the
// tool makes of them (which names stay in temp, how part files are named,
// the order that replaces a file whole or not at all) lives above it, in
// output.cpp, part_files.cpp and source_file.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace os {

// --- the process and its console -------------------------------------------

// Makes a write beyond the user's file size limit fail like any other
// failed write, to be reported, instead of ending the process.
void ignoreFileSizeSignal();

// Makes a write to a standard output whose reader has gone (a pipe into
// `head`) fail like a write to a full disk, so that the run goes on and
// reports it by its status, instead of ending the process.
void ignoreBrokenPipe();

// Makes the console show the names the tool prints and read the names typed
// in the encoding the tool reads them in (UTF-8 where Windows runs the
// program in UTF-8), until the process ends. Nothing elsewhere.
void prepareConsole();

// The console pause after a dialogue: waits for one key on a terminal and
// does nothing when standard input is not one. The terminal's settings are
// as they were afterwards, also when a signal ends the process during the
// wait, and while a stop (Ctrl-Z) holds it.
void pauseConsole();

// True when the tool's console is its own: started by a drop on the program
// or a double click, not from a console window, so that the window closes
// as soon as the tool ends, taking its messages with it. Such a run ends
// with pauseConsole. False when standard input is not a console, and
// wherever a console always belongs to a shell that stays (Unix).
bool consoleIsOwn();

long processId();

// --- how the system reads names ---------------------------------------------

// What ends a folder name in a path.
extern const char folderSeparators[];
// Characters that never belong to a name of a file inside its folder.
extern const char refusedCharacters[];
// True when a component other than ".." could name something outside the
// folder that holds it, or another folder than the one written.
bool leadsElsewhere(const std::string &component);
// True when a file name names a device, whatever folder it is in.
bool namesADevice(const std::string &name);

// --- why a write failed -------------------------------------------------------

// What a path names, links followed: nothing, a link that leads nowhere (or
// round in a loop), a folder, something else, or what cannot be told (no
// permission to look).
enum class Found { nothing, linkToNothing, folder, other, unknown };
Found whatIsAt(const std::string &path);
// The errno value that making a file in folder ("" for the current one) is
// known to meet: EACCES without the permission, EROFS on a read-only disk;
// 0 when nothing is known against it.
int whyNotWritable(const std::string &folder);
// True when the file at path is one the system refuses to replace as it is
// (Windows' read-only files); never on Unix, where the folder decides.
bool refusesReplacement(const std::string &path);
// True when the system could never take component as a name, whatever the
// folder: over its length limit where the system gives no error of its own
// for that (Windows, which counts UTF-16 units).
bool nameTooLong(const std::string &component);

// --- files ------------------------------------------------------------------

// A file descriptor for reading the file at path, or -1; it never waits for
// a writer on the other end (a named pipe is refused afterwards), and lets
// other processes read, replace or remove the file meanwhile.
int openForReading(const std::string &path);
long readSome(int fd, void *buf, std::size_t n);
long writeSome(int fd, const void *buf, std::size_t n);
int closeFile(int fd);
// Makes the folder at path; an existing one or a failure is not reported
// here (a failed write into it is).
void makeFolder(const std::string &path);

// --- folders below temp, and the files an output is written in --------------
// A folder is a number from openTop or openBelow, good until closeFolder.
// Every name given with one is a name inside that folder, never a path.

// The folder at path, a link followed (temp is the user's to place); -1
// with errno set.
// With anyOwner false, a link at path is followed only when this process's
// user or root made it; another's fails with ENOLINK. Only the link at path
// itself is looked at: the folders that lead to it are the user's to name.
int openTop(const std::string &path, bool anyOwner);
// The folder `below` (names separated by "/", none empty or "..") inside
// top, reached without leaving top: a link that leads out of it, or where
// that cannot be told a link at all, fails with EXDEV. -1 with errno set.
int openBelow(int top, const std::string &below);
// Makes the folder `name` in folder; an existing one or a failure is not
// reported here (opening it is).
void makeFolderIn(int folder, const std::string &name);
// Makes the folder `name` in folder, where each user may make files, but
// only its owner rename or remove another's (the sticky bit); otherwise as
// makeFolderIn. Windows has no such bit, and makes it as makeFolderIn does.
void makeSharedFolderIn(int folder, const std::string &name);
// True when this process may make files in the folder `name` of folder, as
// far as permissions tell.
bool mayCreateIn(int folder, const std::string &name);
// True when nobody may rename or remove a file of this process's in the
// folder inside (a folder in folder) who could not replace any file in
// folder already: inside is this process's user's own, folder's owner's or
// root's, and lets others make files only under the sticky bit. Always on
// Windows.
bool keepsOthersOut(int inside, int folder);
// Removes the folder `name` of folder when it is empty; nothing otherwise.
void removeEmptyFolder(int folder, const std::string &name);
void closeFolder(int folder);

// Creates `name` in folder, which must not exist yet, for writing; -1 with
// errno set (EEXIST when the name is taken).
int createNew(int folder, const std::string &name);
// A file with no name in folder, open for writing and linked in later with
// linkUnnamed; -1 where the system has no such files.
int createUnnamed(int folder);
// Gives fd's unnamed file the name `name` in folder; false with errno set
// (EEXIST when the name is taken).
bool linkUnnamed(int fd, int folder, const std::string &name);
// Makes the write errors that fd's file system would keep for the close show
// now (a network or FUSE file system may report them only there); false
// with errno set when there is one. Nothing where every error shows at the
// write itself.
bool flushFile(int fd);
// Gives fd's file the permissions of the regular file `name` in folder, if
// any, so that a replaced file keeps what its owner gave it.
void keepPermissions(int fd, int folder, const std::string &name);
// Renames from in fromFolder over to in toFolder; false when to is not
// replaced.
bool renameOver(int fromFolder, const std::string &from, int toFolder, const std::string &to);
// Removes the file `name` of folder; false when it is still there.
bool removeFile(int folder, const std::string &name);

// --- files that a writer holds while it lives ---------------------------------

// Holds fd's file against removeUnlessHeld until fd is closed; waits while
// such a removal is under way. Nothing where the writer's open file is what
// holds it.
void lockFile(int fd);
// A second handle on fd's open file, which keeps its lock once fd is
// closed; -1 where that is not needed or cannot be had. Give it to
// releaseLock when the file is no longer held.
int holdLock(int fd);
void releaseLock(int held);
// True when `name` in folder still names fd's file: a removal that got in
// before lockFile may have taken the name away.
bool stillNamedBy(int folder, const std::string &name, int fd);

// The names in folder that end in `ending`, found in one look; empty when it
// cannot be read.
std::vector<std::string> namesEndingWith(int folder, const std::string &ending);
// Removes the entry `name` of folder when it is a regular file that no
// living writer holds; never what a link there leads to. `writer` is the
// process that wrote it: where no lock can be taken (Windows), the file is
// spared while that process runs, unless it is this one.
void removeUnlessHeld(int folder, const std::string &name, unsigned long long writer);

} // namespace os
