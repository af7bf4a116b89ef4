// runtime_calls.cpp -- the handheld runtime's calls, each against what Linux does: run by
// runtime_calls.sh under the emulator in a folder holding only a FIFO "fifo" and a
// symbolic link "loop" to itself, it prints one line per check,
// "ok NAME" or "FAIL NAME: why", and the figures the script compares with the host's
// ("time SECONDS", "pid N").
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

namespace {
int Failures = 0;

void Check(const char* name, bool good, const std::string& why = "")
{
    if (good) {
        std::printf("ok %s\n", name);
    } else {
        std::printf("FAIL %s: %s (errno %d, %s)\n", name, why.c_str(), errno, std::strerror(errno));
        ++Failures;
    }
}

std::string Contents(const char* path)
{
    std::string out;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

bool Write(const char* path, int flags, const char* text)
{
    const int fd = open(path, flags, 0644);
    if (fd < 0)
        return false;
    const bool whole =
        write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
    return close(fd) == 0 && whole;
}

long long Microseconds()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec;
}

volatile sig_atomic_t Caught = 0;
void OnSignal(int signal)
{
    Caught = signal;
}
}  // namespace

int main(int argc, char** argv)
{
    // Process entry: arguments and environment from the stack.
    Check("arguments",
          argc == 3 && std::strcmp(argv[1], "one") == 0 && std::strcmp(argv[2], "two words") == 0,
          "argc " + std::to_string(argc));
    const char* env = std::getenv("COVERT_RUNTIME_CHECK");
    Check("environment", env && std::strcmp(env, "seen") == 0);

    // Open flags: each has its own value in newlib and in the kernel.
    Check("create", Write("a.txt", O_WRONLY | O_CREAT | O_TRUNC, "first line\n"));
    Check("append",
          Write("a.txt", O_WRONLY | O_APPEND, "second\n") &&
              Contents("a.txt") == "first line\nsecond\n",
          Contents("a.txt"));
    Check("truncate", Write("a.txt", O_WRONLY | O_TRUNC, "new\n") && Contents("a.txt") == "new\n",
          Contents("a.txt"));
    errno = 0;
    Check("exclusive", open("a.txt", O_WRONLY | O_CREAT | O_EXCL, 0644) < 0 && errno == EEXIST);
    struct stat st;
    Check("create mode", stat("a.txt", &st) == 0 && (st.st_mode & 0777) == 0644,
          std::to_string(st.st_mode));
    // A FIFO with no writer: a blocking open would wait for ever, and ARM Linux's
    // O_DIRECTORY (newlib's O_NONBLOCK value) would refuse it.
    const int fifo = open("fifo", O_RDONLY | O_NONBLOCK);
    Check("nonblocking open", fifo >= 0);
    char byte;
    errno = 0;
    Check("nonblocking read", read(fifo, &byte, 1) == 0, "a FIFO with no writer reads as its end");
    close(fifo);
    errno = 0;
    Check("directory flag", open("a.txt", O_RDONLY | O_DIRECTORY) < 0 && errno == ENOTDIR);
    const int both = open("a.txt", O_RDWR);
    Check("read-write", both >= 0 && write(both, "N", 1) == 1 && lseek(both, 0, SEEK_SET) == 0 &&
                            read(both, &byte, 1) == 1 && byte == 'N');
    close(both);

    // struct stat: 64 bytes in the kernel, a wider layout in newlib.
    Check("write a sized file",
          Write("b.bin", O_WRONLY | O_CREAT | O_TRUNC, "0123456789abcdefghij"));
    const time_t now = std::time(nullptr);
    Check("stat",
          stat("b.bin", &st) == 0 && st.st_size == 20 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
              st.st_mtime >= now - 60 && st.st_mtime <= now + 60,
          "size " + std::to_string(st.st_size) + " mtime " +
              std::to_string(static_cast<long long>(st.st_mtime)));
    Check("stat a folder", stat(".", &st) == 0 && S_ISDIR(st.st_mode));
    const int fd = open("b.bin", O_RDONLY);
    Check("fstat", fd >= 0 && fstat(fd, &st) == 0 && st.st_size == 20 && S_ISREG(st.st_mode));
    char buf[16] = {};
    Check("pread", pread(fd, buf, 5, 10) == 5 && std::memcmp(buf, "abcde", 5) == 0, buf);
    Check("pread keeps the position", read(fd, buf, 3) == 3 && std::memcmp(buf, "012", 3) == 0);
    Check("lseek from the end", lseek(fd, -4, SEEK_END) == 16 && read(fd, buf, 4) == 4 &&
                                    std::memcmp(buf, "ghij", 4) == 0);
    // A plain file is no device: the device code then falls back to known formats.
    int value = 0;
    errno = 0;
    Check("ioctl on a file",
          ioctl(fd, 0x4600 /* a framebuffer query */, &value) < 0 && errno == ENOTTY);
    Check("isatty on a file", !isatty(fd));
    Check("close", close(fd) == 0);
    errno = 0;
    Check("closed", close(fd) < 0 && errno == EBADF);

    // Mapping a file shared: what the device does with the screen and the registers.
    const int rw = open("b.bin", O_RDWR);
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, rw, 0);
    Check("mmap a file", page != MAP_FAILED && std::memcmp(page, "0123", 4) == 0);
    if (page != MAP_FAILED) {
        static_cast<char*>(page)[1] = 'X';
        Check("munmap", munmap(page, 4096) == 0);
    }
    close(rw);
    Check("a shared mapping writes the file", Contents("b.bin").substr(0, 3) == "0X2",
          Contents("b.bin"));
    void* anonymous =
        mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Check("mmap anonymous", anonymous != MAP_FAILED && static_cast<char*>(anonymous)[12345] == 0);
    errno = 0;
    Check("mmap failure",
          mmap(nullptr, 4096, PROT_READ, MAP_SHARED, 99, 0) == MAP_FAILED && errno == EBADF);

    // Names: newlib's own access and rename are emulations, the kernel's are used.
    Check("access",
          access("b.bin", R_OK | W_OK) == 0 && access("nothing", F_OK) < 0 && errno == ENOENT);
    Check("rename", rename("b.bin", "c.bin") == 0 && access("b.bin", F_OK) < 0 &&
                        Contents("c.bin").size() == 20);
    const int sync = open("c.bin", O_WRONLY);
    Check("fsync", sync >= 0 && fsync(sync) == 0);
    // What a recording's end does: cut back to what was written whole, synced.
    Check("ftruncate", ftruncate(sync, 7) == 0 && fstat(sync, &st) == 0 && st.st_size == 7,
          std::to_string(st.st_size));
    errno = 0;
    Check("ftruncate refuses a negative length", ftruncate(sync, -1) < 0 && errno == EINVAL);
    Check("fdatasync", fdatasync(sync) == 0);
    // A new recording's permissions: the process mask applied by hand, as fchmod sets them.
    const mode_t mask = umask(027);
    Check("umask", umask(mask) == 027);
    Check("fchmod",
          fchmod(sync, 0640) == 0 && fstat(sync, &st) == 0 && (st.st_mode & 07777) == 0640,
          std::to_string(st.st_mode & 07777));
    close(sync);
    Check("unlink", unlink("c.bin") == 0 && access("c.bin", F_OK) < 0);
    Check("mkdir", mkdir("sub", 0755) == 0 && stat("sub", &st) == 0 && S_ISDIR(st.st_mode));
    Write("sub/x", O_WRONLY | O_CREAT, "x");

    // Error numbers above 34 differ between newlib and the kernel.
    errno = 0;
    Check("EISDIR", rename("a.txt", "sub") < 0 && errno == EISDIR);
    Check("mkdir an empty folder", mkdir("empty", 0755) == 0);
    errno = 0;
    Check("ENOTEMPTY", rename("empty", "sub") < 0 && errno == ENOTEMPTY);
    const std::string longName(300, 'n');
    errno = 0;
    Check("ENAMETOOLONG", open(longName.c_str(), O_RDONLY) < 0 && errno == ENAMETOOLONG);
    errno = 0;
    Check("ELOOP", open("loop", O_RDONLY) < 0 && errno == ELOOP);

    // The working folder and the program's own path.
    char exe[512];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    Check("readlink", n > 0 && std::strstr(exe, "runtime_calls") != nullptr, exe);
    Check("chdir", chdir("sub") == 0 && Contents("x") == "x" && chdir("..") == 0);

    // The heap: brk grows it; a large block and many small ones.
    char* big = static_cast<char*>(std::malloc(8 << 20));
    Check("malloc 8 MB", big != nullptr);
    if (big) {
        std::memset(big, 7, 8 << 20);
        std::free(big);
    }
    std::string grown;
    for (int i = 0; i < 100000; ++i)
        grown += static_cast<char>('a' + i % 26);
    Check("a growing string", grown.size() == 100000 && grown[99999] == 'a' + 99999 % 26);

    // Time: 32-bit seconds in the kernel, 64-bit time_t in newlib.
    std::printf("time %lld\n", static_cast<long long>(std::time(nullptr)));
    const long long before = Microseconds();
    const timespec pause = {0, 150 * 1000 * 1000};
    Check("nanosleep", nanosleep(&pause, nullptr) == 0);
    const long long slept = Microseconds() - before;
    Check("nanosleep waits", slept >= 150000 && slept < 2000000, std::to_string(slept) + " us");
    const timespec bad = {0, 1000000000};
    errno = 0;
    Check("nanosleep refuses", nanosleep(&bad, nullptr) < 0 && errno == EINVAL);

    // Signals and the process.
    std::printf("pid %d\n", static_cast<int>(getpid()));
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    Check("sigaction", sigaction(SIGTERM, &action, nullptr) == 0);
    Check("kill", kill(getpid(), SIGTERM) == 0 && Caught == SIGTERM, std::to_string(Caught));
    struct sigaction back = {};
    Check("sigaction reads back",
          sigaction(SIGTERM, nullptr, &back) == 0 && back.sa_handler == OnSignal);
    errno = 0;
    Check("signals numbered apart are refused",
          sigaction(SIGUSR1, &action, nullptr) < 0 && errno == EINVAL);
    // signal() and raise() go through the kernel too, not only newlib's own table.
    Caught = 0;
    Check("signal", std::signal(SIGINT, OnSignal) != SIG_ERR);
    Check("raise", std::raise(SIGINT) == 0 && Caught == SIGINT, std::to_string(Caught));
    Check("signal reads back",
          sigaction(SIGINT, nullptr, &back) == 0 && back.sa_handler == OnSignal);
    Caught = 0;
    Check("kill after signal", kill(getpid(), SIGINT) == 0 && Caught == SIGINT);
    // The program's stop handlers ask for interrupted calls to go on: the flag reaches
    // the kernel and comes back from it.
    struct sigaction restart = {};
    restart.sa_handler = OnSignal;
    restart.sa_flags = SA_RESTART;
    Caught = 0;
    Check("sigaction SA_RESTART", sigaction(SIGHUP, &restart, nullptr) == 0 &&
                                      sigaction(SIGHUP, nullptr, &back) == 0 &&
                                      back.sa_handler == OnSignal && (back.sa_flags & SA_RESTART));
    Check("kill SIGHUP", kill(getpid(), SIGHUP) == 0 && Caught == SIGHUP, std::to_string(Caught));

    // libstdc++'s random_device takes the kernel's entropy.
    std::random_device device;
    const unsigned a = device(), b = device(), c = device();
    Check("random_device", !(a == b && b == c));

    std::fflush(stdout);
    if (Failures)
        return 1;
    // Last, the hand-over: the process becomes another program.
    execl("/bin/sh", "/bin/sh", "-c", "echo exec ok", static_cast<char*>(nullptr));
    Check("execl", false);
    return 1;
}
