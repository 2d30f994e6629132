// Loaded into the tool (LD_PRELOAD) to make this system link open files as
// Linux before 6.10 does for an ordinary user: linking a descriptor itself
// (AT_EMPTY_PATH) fails with ENOENT, as without the privilege it then
// needs; every other link is made as usual.
#include <cerrno>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    if (flags & AT_EMPTY_PATH) {
        errno = ENOENT;
        return -1;
    }
    return static_cast<int>(syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}
