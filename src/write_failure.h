// Why an output could not be written, in the tool's own words: the reason
// that follows "could not be written: " in the message. It comes from the
// errno value of the first call that failed, and, where that value does not
// tell (Windows gives EACCES for most refusals, and a missing folder only
// shows as ENOENT), from a look at what stands on the output's way: temp,
// the folders below it, the output's own name. Nothing is written or made
// here.
#pragma once

#include <string>

#include "output.h"

// The reason, short, lower case, without a full stop: "the disk is full",
// "temp is not a folder". error is 0 when no failed call gave a reason: the
// name itself was refused (see leavesItsFolder), the library gave up, or
// the system's call did not say (Windows' rename).
std::string writeFailureReason(const OutputPath &path, int error);
