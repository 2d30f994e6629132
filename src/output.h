// Writing an output, from beginning to end: the one way the tool puts a
// file on disk. An output is written beside its path and renamed over it
// only once complete, so that an existing file is either replaced whole or
// left as it was, and no stray file remains after a failure. The path itself
// is replaced: a symbolic link there is replaced by the file, never written
// through. Beginning an output refuses a name that leaves its folder, finds
// its folder from temp without ever leaving temp (a link below temp that
// leads out of it fails the write), makes the folders that the name holds
// and from then on uses each as the folder it made, and removes what a
// killed run left for that output (see part_files.h). A file is flushed
// before it gets its output's name where a later close could still report
// an error, and a published output is never taken back. Only this module
// reads or sets an output's state, and it asks os.h only for plain file
// calls.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where an output goes: the name `below` inside the folder `temp` ("temp"
// in the current directory, or another run's own temp folder). The two are
// kept apart because nothing below temp may lead out of it, while temp
// itself is the user's to place.
struct OutputPath {
    std::string temp;
    std::string below;
    // False for a temp beside a file named whole: its folder may be another
    // user's, who could make temp a link to a folder only this run may
    // write in. A link there is then followed only when it is this user's
    // or root's.
    bool placedByUser = true;
};

// The path as the user is shown it: temp + "/" + below.
std::string shownPath(const OutputPath &path);

// Creates the folder temp; an existing folder or a failure is not reported
// here (a failed write into it is).
void makeTempFolder(const std::string &temp);

// True when path could name something other than a file inside the folder
// it begins with: some component is ".."; on Windows also a component made
// only of dots and spaces, which Windows may read as ".." or as another
// folder, any colon (a drive, or a stream of another file), and a last
// component that names a device ("nul", "com1.bmp", "COM" and a
// superscript digit). beginOutput refuses such a path itself.
bool leavesItsFolder(const std::string &path);

// Which of those rules refuses path, the most telling first when several
// do: a colon, a "..", a folder of dots and spaces, a device.
enum class LeavingBy { none, colon, climbing, dotsAndSpaces, device };
LeavingBy howItLeaves(const std::string &path);

// The components of path, split at every folder separator.
std::vector<std::string> componentsOf(const std::string &path);

// True when the folder that the output goes in is there and is found from
// temp without leaving it, as beginOutput finds it (nothing is made): only
// then is whatever lies at the path the output's own to look at.
bool folderFoundBeneathTemp(const OutputPath &path);

struct Output;

// The failures below set error to the errno value of the first call that
// failed (0 when no system call failed: a name refused before any was made).

// Null when the output cannot be begun: its path leaves its folder, a link
// below temp leads out of it (error EXDEV), or its file cannot be created
// (a file where a folder belongs, a full disk). The
// path's folders that are missing are made first, as "temp" is (none when a
// component of them is empty: an absolute name below temp), and stay, empty,
// when the write fails. Give every output begun to finishOutput.
Output *beginOutput(const OutputPath &path, int &error);
void writeOutput(Output &output, const unsigned char *data, std::size_t size);
// Marks the output failed: finishOutput will not publish it.
void failOutput(Output &output);
// True once a write failed or failOutput was called.
bool outputFailed(const Output &output);
// Closes the file and puts it at the path when nothing failed; otherwise
// removes it. Ends the output either way. True when the path now holds the
// file.
bool finishOutput(Output *output, int &error);
// Says that the run writes no more outputs: the parts folders it used are
// removed now when empty, rather than at its exit, which a run stopped at
// its closing pause (Ctrl-C, a console window closed) never reaches.
void endWriting();
