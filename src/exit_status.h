// The tool's exit statuses, one name each; the code returns no other number.
// For users they are spelled out again, as numbers, in the usage text
// (usage.cpp, which asserts them against these), the manual page's EXIT
// STATUS and docs/REFERENCE.md's Exit status: a change here is a change
// there too.
#pragma once

// The run is complete: a sequence ended at its first missing frame, every
// name of a list was converted, or a request such as "--help" was answered.
constexpr int exitComplete = 0;
// The image library could not be started.
constexpr int exitNoLibrary = 1;
// Anything else failed: a name could not be loaded, an output could not be
// written, an overwrite was refused, an answer could not be printed. A Unix
// shell shows it as 255, cmd.exe's %ERRORLEVEL% as -1.
constexpr int exitFailed = -1;
