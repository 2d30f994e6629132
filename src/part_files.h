// The hidden files in which an output's replacement is completed before it
// is renamed over the output, as the output wing (output.h) makes them:
// their names, and the removal of those a killed run left. The same on
// every platform; whether a living writer still holds one is the system's
// to say (os.h).
#pragma once

#include <string>
#include <string_view>

// The name, without folder, of part file number `attempt` of this process
// for the output named `outputName`: "." + outputName + "." + PID + "-" +
// attempt + ".part". An output name too long for that to fit the file
// system's 255-byte name limit is cut at a character boundary and followed
// by "~" and a hash of the whole name, so that every output has a part name
// of its own that always fits.
std::string partFileName(const std::string &outputName, int attempt);

// True for a name of the shape partFileName gives, whatever the process.
bool isPartFileName(std::string_view name);

// Part files are written in a folder of their own beside their outputs,
// named this, so that finding what a killed run left never means reading
// a folder of outputs, however many files it holds.
extern const char partsFolderName[];

// The folder where the part files of outputs in folder (os.h's number;
// `key` tells that folder from every other of the run) are written, found
// once per run; with make, made when missing (with the sticky bit, so that
// the users who share a folder share it too). -1 with errno set, EACCES for
// one in which another user may rename this run's files. The run removes
// it, when empty, at its end.
int partsFolderOf(const std::string &key, int folder, bool make);
// Says that the parts folder of `key` was found gone (another run that
// ended removed it, empty): the next partsFolderOf makes it again.
void partsFolderLost(const std::string &key);
// Removes every parts folder the run has used that is empty; the run's
// exit does too, but a run stopped at its closing pause never reaches it.
void removeEmptyPartsFolders();
// Says that folder `key` is about to be closed: its parts folder is
// removed now when empty, and forgotten.
void leavePartsFolder(const std::string &key);

// Removes the part files of the output outputName in folder (os.h's
// number; `key` tells that folder from every other of the run) that no
// living writer holds: those a killed run left behind. Only regular files
// of the parts folder named as partFileName names that output's part
// files, of any process, are touched; where there is no parts folder there
// are none, and nothing is read. The parts folder is read once per run, at
// the first output written beside it; what that look found for each output
// waits for that output's own write. A leftover the system will not let
// the tool remove stays where it is: the write goes on under a name of its
// own all the same.
void removeAbandonedPartFiles(const std::string &key, int folder, const std::string &outputName);
