// The tool's exit statuses, one name each: what the user's shell sees (and
// what "--help" and the manual list) comes only from here.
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
