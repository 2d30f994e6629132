// Loaded into the tool (LD_PRELOAD) to make this system a kernel older than
// Linux 5.6, which has no openat2: that call fails with ENOSYS, as a kernel
// without it answers; every other system call is made as usual.
#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <sys/syscall.h>

extern "C" long syscall(long number, ...)
{
    va_list args;
    va_start(args, number);
    long a[6];
    for (long &value : a)
        value = va_arg(args, long);
    va_end(args);
    if (number == SYS_openat2) {
        errno = ENOSYS;
        return -1;
    }
    using Real = long (*)(long, ...);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "syscall"));
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
