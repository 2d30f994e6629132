// Loaded into the tool (LD_PRELOAD) to make this system a FUSE file system
// that reports write errors late, as some do: every file system says it is
// FUSE; while the run's folder holds a file "flush.fails", a flush
// (fdatasync, fsync) fails with EIO; while it holds a named pipe
// "close.gate", the close of a file open for writing waits there until the
// test has opened the pipe and closed it again; and while it holds a file
// "close.fails", that close then fails with EIO (the file closed all the
// same, as close does).
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const long fuseMagic = 0x65735546;

bool present(const char *name)
{
    struct stat info;
    return syscall(SYS_newfstatat, AT_FDCWD, name, &info, 0) == 0;
}

bool writtenFile(int fd)
{
    struct stat info;
    const long flags = syscall(SYS_fcntl, fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && syscall(SYS_fstat, fd, &info) == 0 &&
           S_ISREG(info.st_mode);
}

void waitAtTheGate()
{
    const long gate = syscall(SYS_openat, AT_FDCWD, "close.gate", O_RDONLY | O_CLOEXEC);
    if (gate < 0)
        return;
    char byte;
    while (syscall(SYS_read, gate, &byte, 1) > 0) {
    }
    syscall(SYS_close, gate);
}

int flushed(long number, int fd)
{
    if (present("flush.fails")) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(syscall(number, fd));
}

} // namespace

extern "C" int fstatfs(int fd, struct statfs *system) noexcept
{
    const long done = syscall(SYS_fstatfs, fd, system);
    if (done == 0)
        system->f_type = fuseMagic;
    return static_cast<int>(done);
}

extern "C" int fstatfs64(int fd, struct statfs64 *system) noexcept
{ return fstatfs(fd, reinterpret_cast<struct statfs *>(system)); }

extern "C" int fdatasync(int fd) { return flushed(SYS_fdatasync, fd); }
extern "C" int fsync(int fd) { return flushed(SYS_fsync, fd); }

extern "C" int close(int fd)
{
    const bool late = writtenFile(fd);
    if (late)
        waitAtTheGate();
    const long done = syscall(SYS_close, fd);
    if (late && done == 0 && present("close.fails")) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(done);
}
