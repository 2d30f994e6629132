// Loaded into the tool (LD_PRELOAD) to stop a writer at the moment its part
// file has its name: while the run's folder has a named pipe "rename.gate",
// each rename waits there until the test has opened the pipe and closed it
// again. Every rename is then made as usual.
#include <cstdio>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void waitAtTheGate()
{
    const int gate = open("rename.gate", O_RDONLY | O_CLOEXEC);
    if (gate >= 0) {
        char byte;
        while (read(gate, &byte, 1) > 0) {
        }
        close(gate);
    }
}

} // namespace

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    waitAtTheGate();
    return static_cast<int>(syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

extern "C" int rename(const char *from, const char *to) { return renameat(AT_FDCWD, from, AT_FDCWD, to); }
