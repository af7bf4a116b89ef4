// process.cpp -- the process, memory, time and signals: newlib's hooks (_sbrk, _exit,
// _kill, _getpid, _gettimeofday, _execve) and mmap, nanosleep, sigaction, signal, raise,
// execl and getentropy, on the 2.4 kernel's calls.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <ctime>

#include "runtime/linux.h"

using namespace linux24;
using runtime::Result;

extern char** environ;

namespace {
inline long Arg(const void* p)
{
    return reinterpret_cast<long>(p);
}

// The program break as the kernel last reported it; 0 until the first sbrk.
unsigned long Break = 0;
}  // namespace

extern "C" {

void* _sbrk(ptrdiff_t increment)
{
    if (Break == 0)
        Break = static_cast<unsigned long>(Sys<kBrk>(0));
    const unsigned long old = Break;
    const unsigned long wanted = old + static_cast<unsigned long>(increment);
    // brk answers with the break it set: the old one when it refused.
    const unsigned long now = static_cast<unsigned long>(Sys<kBrk>(static_cast<long>(wanted)));
    if (now != wanted) {
        errno = ENOMEM;
        return reinterpret_cast<void*>(-1);
    }
    Break = now;
    return reinterpret_cast<void*>(old);
}

void _exit(int status)
{
    for (;;)
        Sys<kExit>(status);
}

int _getpid()
{
    return static_cast<int>(Sys<kGetpid>());
}

int _kill(int pid, int signal)
{
    const int shared = runtime::SharedSignal(signal);
    if (shared < 0) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(Result(Sys<kKill>(pid, shared)));
}

int _gettimeofday(struct timeval* out, void*)
{
    Timeval kernel;
    const long r = Result(Sys<kGettimeofday>(Arg(&kernel), 0));
    if (r == 0 && out)
        runtime::NewlibTimeval(kernel, out);
    return static_cast<int>(r);
}

int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    Timespec in, left = {0, 0};
    if (!request || !runtime::KernelTimespec(*request, &in)) {
        errno = EINVAL;
        return -1;
    }
    const long r = Result(Sys<kNanosleep>(Arg(&in), Arg(&left)));
    if (r < 0 && remaining)
        runtime::NewlibTimespec(left, remaining);
    return static_cast<int>(r);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    const MmapArguments block = {
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)),
        static_cast<uint32_t>(length),
        static_cast<uint32_t>(protection),
        static_cast<uint32_t>(flags),
        static_cast<uint32_t>(fd),
        static_cast<uint32_t>(offset),
    };
    const long r = Sys<kOldMmap>(Arg(&block));
    if (Failed(r)) {
        errno = runtime::NewlibErrno(-r);
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(r);
}

int munmap(void* address, size_t length)
{
    return static_cast<int>(Result(Sys<kMunmap>(Arg(address), static_cast<long>(length))));
}

// Only signals both sides number alike, so a handler is called with the number it expects;
// of sa_flags only SA_NOCLDSTOP and SA_RESTART (the kernel's values, include/signal.h):
// SA_SIGINFO and SA_ONSTACK (kernel values differ, and the runtime has no use for them)
// are refused.
int sigaction(int signal, const struct sigaction* action, struct sigaction* old)
{
    constexpr int kFlags = SA_NOCLDSTOP | SA_RESTART;
    static_assert(SA_NOCLDSTOP == 1 && SA_RESTART == static_cast<int>(kSaRestart),
                  "the kernel's flag values");
    if (runtime::SharedSignal(signal) < 0 || (action && (action->sa_flags & ~kFlags))) {
        errno = EINVAL;
        return -1;
    }
    OldSigaction in = {0, 0, 0, 0}, out = {0, 0, 0, 0};
    if (action) {
        in.handler = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(action->sa_handler));
        for (int s = 1; s < 32; ++s)
            if ((action->sa_mask & (1ul << (s - 1))) && runtime::SharedSignal(s) == s)
                in.mask |= 1u << (s - 1);
        in.flags = static_cast<uint32_t>(action->sa_flags & kFlags);
    }
    const long r = Result(Sys<kSigaction>(signal, action ? Arg(&in) : 0, Arg(&out)));
    if (r == 0 && old) {
        *old = {};
        old->sa_handler = reinterpret_cast<_sig_func_ptr>(static_cast<uintptr_t>(out.handler));
        old->sa_mask = out.mask;
        old->sa_flags = static_cast<int>(out.flags & kFlags);
    }
    return static_cast<int>(r);
}

// The kernel's signal handling, not newlib's own table (which only raise() consults):
// signal() installs the handler in the kernel, raise() sends the signal through it.
_sig_func_ptr signal(int signal, _sig_func_ptr handler)
{
    if (runtime::SharedSignal(signal) < 0) {
        errno = EINVAL;
        return SIG_ERR;
    }
    const OldSigaction in = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handler)), 0,
                             kSaRestart, 0};
    OldSigaction out = {0, 0, 0, 0};
    if (Result(Sys<kSigaction>(signal, Arg(&in), Arg(&out))) < 0)
        return SIG_ERR;
    return reinterpret_cast<_sig_func_ptr>(static_cast<uintptr_t>(out.handler));
}

int raise(int signal)
{
    return _kill(_getpid(), signal);
}

int _execve(const char* path, char* const argv[], char* const envp[])
{
    return static_cast<int>(Result(Sys<kExecve>(Arg(path), Arg(argv), Arg(envp))));
}

int execl(const char* path, const char* argument, ...)
{
    // Up to 15 arguments after argument zero: the program has one caller, with none.
    const char* argv[17] = {argument};
    va_list rest;
    va_start(rest, argument);
    int n = 1;
    if (argument)
        while (n < 16 && (argv[n] = va_arg(rest, const char*)) != nullptr)
            ++n;
    va_end(rest);
    if (n == 16) {
        errno = E2BIG;
        return -1;
    }
    argv[n] = nullptr;
    return _execve(path, const_cast<char* const*>(argv), environ);
}

// 2.4 has no getrandom: the kernel's pool through /dev/urandom.
int getentropy(void* buffer, size_t length)
{
    if (length > 256) {
        errno = EIO;
        return -1;
    }
    const long fd = Result(Sys<kOpen>(Arg("/dev/urandom"), 0, 0));
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < length) {
        const long n = Result(Sys<kRead>(fd, Arg(static_cast<char*>(buffer) + done),
                                         static_cast<long>(length - done)));
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            Sys<kClose>(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    Sys<kClose>(fd);
    return 0;
}

}  // extern "C"
