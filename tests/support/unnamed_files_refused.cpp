// Loaded into the tool (LD_PRELOAD) to make this system a file system
// without unnamed files (vfat, CIFS, many FUSE mounts): an open with
// O_TMPFILE fails with EOPNOTSUPP, as there; every other open is made as
// usual.
#undef _FORTIFY_SOURCE
#include <cerrno>
#include <cstdarg>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "open_mode.h"

namespace {

int openIn(int folder, const char *path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(syscall(SYS_openat, folder, path, flags, mode));
}

} // namespace

extern "C" int openat(int folder, const char *path, int flags, ...)
{
    MODE_OF(flags)
    return openIn(folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char *path, int flags, ...)
{
    MODE_OF(flags)
    return openIn(folder, path, flags, mode);
}

extern "C" int open(const char *path, int flags, ...)
{
    MODE_OF(flags)
    return openIn(AT_FDCWD, path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    MODE_OF(flags)
    return openIn(AT_FDCWD, path, flags, mode);
}
