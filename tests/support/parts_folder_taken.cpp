// Loaded into the tool (LD_PRELOAD) to play other runs that end, each
// removing the parts folder it found empty, at the worst moment for this
// one: just before every file is created or linked in a folder named
// ".spriteconv-parts", that folder is removed when empty, so that the
// creation finds it gone. Every call is then passed on as it was made, to
// another stand-in loaded after this one or to the C library.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "open_mode.h"

namespace {

const char partsFolder[] = "/.spriteconv-parts";

// Removes the folder that `folder` is open on when it is a parts folder.
void takeAway(int folder)
{
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    char path[4096];
    const long n = syscall(SYS_readlink, self.c_str(), path, sizeof path - 1);
    if (n <= 0)
        return;
    path[n] = '\0';
    const std::size_t length = std::strlen(path), ending = std::strlen(partsFolder);
    if (length > ending && std::strcmp(path + length - ending, partsFolder) == 0)
        syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR);
}

using OpenAt = int (*)(int, const char *, int, ...);

int openIn(const char *call, int folder, const char *path, int flags, mode_t mode)
{
    if ((flags & O_CREAT) && folder >= 0) {
        const int saved = errno;
        takeAway(folder);
        errno = saved;
    }
    const OpenAt next = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, call));
    return next(folder, path, flags, mode);
}

} // namespace

extern "C" int openat(int folder, const char *path, int flags, ...)
{
    MODE_OF(flags)
    return openIn("openat", folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char *path, int flags, ...)
{
    MODE_OF(flags)
    return openIn("openat64", folder, path, flags, mode);
}

extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    if (toFolder >= 0) {
        const int saved = errno;
        takeAway(toFolder);
        errno = saved;
    }
    using LinkAt = int (*)(int, const char *, int, const char *, int);
    const LinkAt next = reinterpret_cast<LinkAt>(dlsym(RTLD_NEXT, "linkat"));
    return next(fromFolder, from, toFolder, to, flags);
}
