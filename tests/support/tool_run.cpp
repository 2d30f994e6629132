/*
 * Starts the tool in a child process, feeds it input, collects what it prints and how it ends, and
 * compares the files it wrote with expected pixels. runTool calls runOnce, which forks, wires
 * three pipes and ends in execTool; runOnTerminal reaches the same execTool through a
 * pseudo-terminal. Two environment variables steer it: toolCommand takes the words to execute from
 * one, and windowsBuild reads the platform from the other, which nl, hostName and
 * printedThenPaused follow. In those children a failed step shows only as exit code 120 to 125,
 * which a test sees as the run's status.
 */
#include "tool_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifndef SPRITECONV_BINARY
#error "SPRITECONV_BINARY must name the binary under test"
#endif

namespace fs = std::filesystem;

// Split at blanks and tabs, as a shell would split a plain command.
std::vector<std::string> toolCommand()
{
    std::vector<std::string> words;
    if (const char *runner = std::getenv("SPRITECONV_RUNNER")) {
        std::string word;
        for (const char *c = runner;; ++c) {
            // A separator ends a word, and the closing zero counts as one, so the last word is
            // kept; two blanks in a row add no empty word.
            if (*c == ' ' || *c == '\t' || *c == '\0') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
                if (*c == '\0')
                    break;
            } else {
                word += *c;
            }
        }
    }
    // Unset, empty and blanks alone all fall back to the binary, so callers may take the first
    // word without a check.
    if (words.empty())
        words.push_back(SPRITECONV_BINARY);
    return words;
}

namespace {

// In the child: replaces the process with the tool and these arguments.
[[noreturn]] void execTool(const std::vector<std::string> &args)
{
    std::vector<std::string> words = toolCommand();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit leaves out the exit handlers and stream buffers copied
    // from the test process.
    _exit(121);
}

// The ordinary user the tool runs as when the tests run as root.
struct OrdinaryUser {
    uid_t uid;
    gid_t gid;
};

OrdinaryUser ordinaryUser()
{
    const passwd *nobody = getpwnam("nobody");
    return nobody ? OrdinaryUser{nobody->pw_uid, nobody->pw_gid} : OrdinaryUser{65534, 65534};
}

bool asRoot() { return geteuid() == 0; }

// In the child: becomes that user for good; false when the system refuses.
bool becomeOrdinaryUser()
{
    const OrdinaryUser user = ordinaryUser();
    // Groups go first, while the process still has root's rights: after setuid it could no longer
    // change them. The empty list drops root's supplementary groups.
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

// Hands path and everything below it to the ordinary user; links themselves,
// never what they point to.
void handToOrdinaryUser(const std::string &path)
{
    const OrdinaryUser user = ordinaryUser();
    if (lchown(path.c_str(), user.uid, user.gid) != 0)
        throw std::runtime_error("cannot hand " + path + " to the ordinary user");
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(path))
        if (lchown(entry.path().c_str(), user.uid, user.gid) != 0)
            throw std::runtime_error("cannot hand " + entry.path().string() + " to the ordinary user");
}

} // namespace

bool asNobody(const std::function<bool()> &body)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    // The change of user cannot be undone, hence the child; what body changes in memory is lost
    // with it, and only its verdict comes back, as status 0 or 1.
    if (pid == 0)
        _exit(becomeOrdinaryUser() && body() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string whyNoOrdinaryUser()
{
    if (windowsBuild())
        return "needs Linux: Wine runs only in a prefix of its own user's, and the suite's is root's";
    if (!asRoot())
        return "";
    static const std::string why = [] {
        const std::string binary = toolCommand().front();
        const pid_t pid = fork();
        if (pid < 0)
            return std::string("needs a process of its own to try the ordinary user, and fork failed");
        // access judges by the real user, which setuid has changed as well, and needs every folder
        // on the way to be searchable too.
        if (pid == 0)
            _exit(becomeOrdinaryUser() && access(binary.c_str(), X_OK) == 0 ? 0 : 1);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return std::string();
        return "needs the binary reachable by user nobody, and " + binary + " is not";
    }();
    return why;
}

bool windowsBuild()
{
    const char *target = std::getenv("SPRITECONV_TARGET");
    return target && std::strcmp(target, "windows") == 0;
}

std::string nl(const std::string &text)
{
    if (!windowsBuild())
        return text;
    std::string out;
    // Each newline gains its own return: "a\n\n" becomes "a\r\n\r\n".
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string hostName(const std::string &toolName)
{
    if (!windowsBuild())
        return toolName;
    // Code page 1252 where it differs from Latin-1; Windows maps its five
    // unused bytes to the code points of the same value.
    static const unsigned short high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    for (char c : toolName) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F go through the table; any other byte is its own code point. Byte 0x80
        // becomes 0x20AC and leaves as E2 82 AC, byte 0xE9 stays 0xE9 and leaves as C3 A9.
        const unsigned code = byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

::testing::AssertionResult printedThenPaused(const std::string &out, const std::string &text)
{
    const std::string want = nl(text);
    if (!windowsBuild()) {
        if (out == want)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "printed\n" << ::testing::PrintToString(out) << "\nexpected\n"
                                             << ::testing::PrintToString(want);
    }
    if (out.compare(0, want.size(), want) != 0)
        return ::testing::AssertionFailure() << "printed\n" << ::testing::PrintToString(out)
                                             << "\nexpected it to begin with\n" << ::testing::PrintToString(want);
    // The interpreter's prompt, in its own words: one line, perhaps ended.
    std::string prompt = out.substr(want.size());
    // One line end may close the prompt; a newline still left after that means a second line, and
    // the check fails.
    if (prompt.size() >= 2 && prompt.compare(prompt.size() - 2, 2, "\r\n") == 0)
        prompt.resize(prompt.size() - 2);
    if (prompt.empty() || prompt.find('\n') != std::string::npos)
        return ::testing::AssertionFailure() << "expected the pause prompt alone after the text, got "
                                             << ::testing::PrintToString(out.substr(want.size()));
    return ::testing::AssertionSuccess();
}

namespace {

RunResult runOnce(const std::string &dir, const std::vector<std::string> &args, const std::string &input,
                  const RunOptions &options)
{
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err))
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The copies at 0, 1 and 2 stay. A kept copy of in[1] would stop the tool from ever seeing
        // the end of its input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        // Opened before the change of user and of folder, so the tests' own rights apply and a
        // relative path starts from the tests' folder.
        if (!options.standardOutput.empty()) {
            const int fd = open(options.standardOutput.c_str(), O_WRONLY);
            if (fd < 0 || dup2(fd, 1) < 0)
                _exit(124);
            close(fd);
        }
        if (options.outputReaderGone) {
            int gone[2];
            if (pipe(gone) != 0 || dup2(gone[1], 1) < 0)
                _exit(124);
            // With both numbers closed, descriptor 1 is the only end left and nobody can read, so
            // a write raises SIGPIPE or, where that is ignored, fails with EPIPE.
            close(gone[0]);
            close(gone[1]);
        }
        if (options.ordinaryUser && asRoot() && !becomeOrdinaryUser())
            _exit(125);
        if (options.closedOutput)
            close(1);
        // The test itself ignores SIGPIPE, and an ignored signal stays
        // ignored across exec: a shell would start the tool at the default.
        signal(SIGPIPE, SIG_DFL);
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        if (options.display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", options.display.c_str(), 1);
        if (!options.preload.empty()) {
            setenv("LD_PRELOAD", options.preload.c_str(), 1);
            // A sanitizer build wants its own run-time library loaded first;
            // the stand-in calls nothing that it checks.
            const char *given = getenv("ASAN_OPTIONS");
            // A value already set is kept behind a colon, as in
            // "verify_asan_link_order=0:detect_leaks=0".
            const std::string asan = std::string("verify_asan_link_order=0") + (given ? std::string(":") + given : "");
            setenv("ASAN_OPTIONS", asan.c_str(), 1);
        }
        // 0 is a real limit here; only a negative value means none.
        if (options.fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_DFL);
            rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execTool(args);
    }
    // While the parent held a write end of out or err, read would never report the end there.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Stays in force for the test process: a tool that has gone then makes write return -1 instead
    // of killing the tests.
    signal(SIGPIPE, SIG_IGN);
    // Input is small; the tool may exit before reading all of it.
    size_t sent = 0;
    // All input is sent before any output is read, so it has to fit what the pipe and the tool
    // take up by themselves.
    while (sent < input.size()) {
        ssize_t n = write(in[1], input.data() + sent, input.size() - sent);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    close(in[1]);

    RunResult result;
    // A closed pipe gets fd -1, which poll passes over; open counts those still in use.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open = 2;
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeLimit);
    const auto pastTheLimit = [&] { return options.timeLimit > 0 && std::chrono::steady_clock::now() > deadline; };
    bool killed = false;
    while (open > 0) {
        if (!ended && pastTheLimit()) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // Once the tool has ended, what it wrote is all in the pipes: read
        // what is there and stop, rather than wait for every copy of the
        // pipes to close (under Wine, a helper process that started with
        // the tool may hold them a few seconds longer).
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            // Another process may still hold a write end, and reading an empty pipe would then
            // block; with O_NONBLOCK it fails with EAGAIN.
            for (int i = 0; i < 2; ++i)
                if (fds[i].fd >= 0)
                    fcntl(fds[i].fd, F_SETFL, fcntl(fds[i].fd, F_GETFL) | O_NONBLOCK);
        }
        // The 50 ms cap lets the loop notice an exit or the time limit while nothing is printed.
        if (poll(fds, 2, ended ? 0 : 50) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        bool readSomething = false;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP can come with data still in the pipe or with none; reading settles which,
            // and 0 bytes closes it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
                readSomething = true;
            } else if (n == 0 || errno != EAGAIN) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        // Each pass takes up to 4096 bytes a pipe: 10000 left over need three passes, and the
        // fourth, finding nothing, ends the loop.
        if (ended && !readSomething)
            break;
    }
    for (pollfd &f : fds)
        if (f.fd >= 0)
            close(f.fd);
    // The pipes may close before the tool ends.
    while (!ended && !killed) {
        // Without a limit this call blocks until the exit; with one it returns 0 while the tool
        // runs, and the loop sleeps 20 ms between looks.
        const pid_t done = waitpid(pid, &status, options.timeLimit > 0 ? WNOHANG : 0);
        if (done == pid)
            ended = true;
        else if (done < 0 && errno != EINTR)
            break;
        else if (pastTheLimit()) {
            kill(pid, SIGKILL);
            killed = true;
        } else if (done == 0)
            poll(nullptr, 0, 20);
    }
    // A killed child still has to be reaped, or it stays as a zombie.
    if (killed)
        waitpid(pid, nullptr, 0);
    // Ending by SIGPIPE, signal 13, gives 141; a kill at the limit gives -1, so a test can tell it
    // from any real ending.
    result.status = killed ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace

RunResult runTool(const std::string &dir, const std::vector<std::string> &args, const std::string &input,
                  const RunOptions &options)
{
    if (options.ordinaryUser && asRoot())
        handToOrdinaryUser(dir);
    RunResult result = runOnce(dir, args, input, options);
    // Now and then, on a busy machine, Wine fails to set up the process
    // before the program has run at all: status 1 within a few milliseconds
    // and nothing printed. The program itself ends that way only when the
    // library cannot start, before it has touched anything, so starting it
    // again is safe, and a program that really fails to start fails every
    // time.
    for (int again = 0; again < 2 && windowsBuild() && result.status == 1 && result.out.empty(); ++again) {
        std::cerr << "note: under Wine the run ended with status 1 and printed nothing (on standard error: "
                  << ::testing::PrintToString(result.err) << "); starting it again\n";
        result = runOnce(dir, args, input, options);
    }
    return result;
}

TempDir::TempDir()
{
    // mkdtemp writes the chosen name over the six X's in place and creates the folder with access
    // for its owner alone.
    std::string pattern = (fs::temp_directory_path() / "spriteconv-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code form reports a failure without throwing, as a destructor needs; what cannot
    // be removed stays.
    fs::remove_all(path_, ignored);
}

void writeFile(const std::string &path, const Bytes &bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string &path)
{
    // A missing file reads as empty; readOutput then reports it as 0 bytes.
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool exists(const std::string &path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

std::vector<std::string> listDir(const std::string &path)
{
    std::vector<std::string> names;
    std::error_code ec;
    // Both steps report through ec, so a missing folder ends the loop before its first pass
    // instead of throwing.
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Picture readOutput(const std::string &path)
{
    Picture p;
    const Bytes d = readFile(path);
    // Little-endian reads without a bounds check, so the size test below has to come before the
    // first call.
    auto u32 = [&](size_t at) { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t(d[at + 3]) << 24; };
    auto u16 = [&](size_t at) { return unsigned(d[at] | d[at + 1] << 8); };
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') {
        p.error = "not a BMP (" + std::to_string(d.size()) + " bytes)";
        return p;
    }
    if (u32(14) != 40 || u16(28) != 24 || u32(30) != 0 || u32(10) != 54) {
        p.error = "not an uncompressed 24-bit BMP with a 40-byte header";
        return p;
    }
    p.width = static_cast<int>(u32(18));
    p.height = static_cast<int>(u32(22));
    // Rows are padded to a multiple of 4: width 2 takes 6 bytes, 6 + 3 = 9, rounded down to 8, so
    // a 2x1 file has 62 bytes.
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) & ~size_t(3);
    if (p.width <= 0 || p.height <= 0 || u32(2) != d.size() || d.size() != 54 + stride * static_cast<size_t>(p.height)) {
        p.error = "sizes in the header do not match the file";
        return p;
    }
    for (int y = 0; y < p.height; ++y) {
        // The file holds the bottom row first, so y = 0 reads the last one stored; within a pixel
        // the order is blue, green, red.
        const std::uint8_t *row = d.data() + 54 + stride * static_cast<size_t>(p.height - 1 - y);
        for (int x = 0; x < p.width; ++x)
            p.pixels.push_back({row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
    }
    return p;
}

::testing::AssertionResult outputIs(const std::string &path, int width, int height, const std::vector<Rgb> &expected)
{
    const Picture p = readOutput(path);
    if (!p.error.empty())
        return ::testing::AssertionFailure() << path << ": " << p.error;
    if (p.width != width || p.height != height)
        return ::testing::AssertionFailure() << path << ": " << p.width << "x" << p.height << ", expected " << width
                                             << "x" << height;
    // expected lists pixels row by row and must have no more than width * height; index 5 at width
    // 4 is pixel (1,1).
    for (size_t i = 0; i < expected.size(); ++i)
        if (!(p.pixels[i] == expected[i]))
            return ::testing::AssertionFailure() << path << ": pixel (" << i % width << "," << i / width << ") is "
                                                 << describe(p.pixels[i]) << ", expected " << describe(expected[i]);
    return ::testing::AssertionSuccess();
}

RunResult runOnTerminal(const std::string &dir, const std::string &typed, const std::string &waitFor,
                        const std::string &then)
{
    int left[2];
    // Closed on exec, so the tool cannot keep the write end open and delay the end of file the
    // last loop waits for.
    if (pipe2(left, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        // The terminal's first process stands for the user's shell: it starts
        // the tool, waits for it, then reads whatever the tool left unread.
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        unsetenv("DISPLAY");
        const pid_t tool = fork();
        if (tool == 0)
            execTool({});
        int status = 0;
        if (tool < 0 || waitpid(tool, &status, 0) != tool)
            _exit(122);
        termios t;
        if (tcgetattr(0, &t) == 0) {
            // In line mode read would hold back text with no newline yet; VMIN 0 and VTIME 3 make
            // it return empty after 0.3 seconds when nothing waits.
            t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            t.c_cc[VMIN] = 0;
            t.c_cc[VTIME] = 3;  // tenths of a second
            tcsetattr(0, TCSANOW, &t);
        }
        char rest[256];
        const ssize_t n = read(0, rest, sizeof rest);
        if (n > 0 && write(left[1], rest, static_cast<size_t>(n)) != n)
            _exit(123);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    // The parent's copy has to go as well, or the read of left[0] would never end.
    close(left[1]);
    RunResult result;
    if (write(master, typed.data(), typed.size()) < 0)
        throw std::runtime_error("cannot type on the terminal");
    bool sentRest = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);  // the stand-in shell and the tool with it
            waitpid(pid, nullptr, 0);
            close(master);
            close(left[0]);
            result.status = -1;
            return result;
        }
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            // Once the last process has left the terminal, Linux fails this read with EIO rather
            // than returning 0.
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;  // the tool closed the terminal: it has ended
            result.out.append(buf, static_cast<size_t>(n));
        }
        // Searched in the whole text so far, so a prompt split over two reads is still found;
        // sentRest keeps then from being typed twice.
        if (!sentRest && result.out.find(waitFor) != std::string::npos) {
            sentRest = true;
            if (write(master, then.data(), then.size()) < 0)
                break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    char rest[256];
    ssize_t n;
    while ((n = read(left[0], rest, sizeof rest)) > 0)
        result.pendingInput.append(rest, static_cast<size_t>(n));
    close(left[0]);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
