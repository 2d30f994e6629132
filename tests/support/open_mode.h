// For a stand-in for open(2) and its kin: declares `mode`, the mode the
// caller passed after flags, or 0 when flags create nothing and the caller
// passed none. A macro, since it must read the caller's own variable
// arguments.
#pragma once

#include <cstdarg>

#include <fcntl.h>

#define MODE_OF(flags)                                              \
    mode_t mode = 0;                                                \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                          \
        va_list args;                                               \
        va_start(args, flags);                                      \
        mode = static_cast<mode_t>(va_arg(args, unsigned));         \
        va_end(args);                                               \
    }
