// The hidden files in which an existing output's replacement is completed
// before it is renamed over the output: their names, the lock a writer holds
// on one for as long as it lives, and the removal of those a killed run left.
// part_files.cpp holds the names and the clean-up's bookkeeping, the same on
// every platform; part_files_unix.cpp and part_files_win.cpp hold the lock
// and the removal, each system's own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The name, without folder, of part file number `attempt` of this process
// for the output named `outputName`: "." + outputName + "." + PID + "-" +
// attempt + ".part". An output name too long for that to fit the file
// system's 255-byte name limit is cut at a character boundary and followed
// by "~" and a hash of the whole name, so that every output has a part name
// of its own that always fits.
std::string partFileName(const std::string &outputName, int attempt);

// True for a name of the shape partFileName gives, whatever the process.
bool isPartFileName(std::string_view name);

// Holds fd's file against removal by removeAbandonedPartFiles until fd is
// closed. Waits while such a removal is under way.
void lockPartFile(int fd);

// A second handle on fd's open file, which keeps its lock once fd is
// closed; -1 where that is not needed or cannot be had. Give it to
// releasePartFileLock when the part file has gone.
int holdPartFileLock(int fd);
void releasePartFileLock(int held);

// True when path still names fd's file: a removal that got in before
// lockPartFile may have taken the name away.
bool stillNamedBy(const std::string &path, int fd);

// Removes the part files of the output outputName in folder ("" for the
// current one, else ending in a separator) that no living writer holds:
// those a killed run left behind. Only regular files named as partFileName
// names that output's part files, of any process, are touched. The folder is
// read once per run, at the first output written there; what that look
// found for each output waits for that output's own write. A leftover the
// system will not let the tool remove stays where it is: the write goes on
// under a name of its own all the same.
void removeAbandonedPartFiles(const std::string &folder, const std::string &outputName);

// --- What part_files.cpp asks of part_files_unix.cpp or part_files_win.cpp
namespace os {

long processId();

// The names in folder ("" for the current one) of the shape partFileName
// gives, found in one look; empty when it cannot be read.
std::vector<std::string> partFileCandidates(const std::string &folder);

// Removes the part file `name` in folder unless it is not a regular file
// or a living writer holds it.
void removeIfAbandoned(const std::string &folder, const std::string &name);

} // namespace os
