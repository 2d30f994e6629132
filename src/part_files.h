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

// Removes the part files of the output outputName in folder (os.h's
// number; `key` tells that folder from every other of the run) that no
// living writer holds:
// those a killed run left behind. Only regular files named as partFileName
// names that output's part files, of any process, are touched. The folder is
// read once per run, at the first output written there; what that look
// found for each output waits for that output's own write. A leftover the
// system will not let the tool remove stays where it is: the write goes on
// under a name of its own all the same.
void removeAbandonedPartFiles(const std::string &key, int folder, const std::string &outputName);
