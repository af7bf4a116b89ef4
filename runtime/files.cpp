// files.cpp -- files and devices: newlib's system hooks (_open, _read ...) and the POSIX
// calls newlib lacks or only emulates (pread, ioctl, access, rename, fsync, ftruncate,
// fchmod, umask ...), each one call of the kernel.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "runtime/linux.h"

using namespace linux24;
using runtime::Result;

namespace {
inline long Arg(const void* p)
{
    return reinterpret_cast<long>(p);
}
}  // namespace

extern "C" {

int _open(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const long mode = (flags & O_CREAT) ? va_arg(rest, int) : 0;
    va_end(rest);
    const long kernelFlags = static_cast<long>(runtime::KernelOpenFlags(flags));
    return static_cast<int>(Result(Sys<kOpen>(Arg(path), kernelFlags, mode)));
}

_ssize_t _read(int fd, void* buffer, size_t count)
{
    return Result(Sys<kRead>(fd, Arg(buffer), static_cast<long>(count)));
}

_ssize_t _write(int fd, const void* buffer, size_t count)
{
    return Result(Sys<kWrite>(fd, Arg(buffer), static_cast<long>(count)));
}

int _close(int fd)
{
    return static_cast<int>(Result(Sys<kClose>(fd)));
}

_off_t _lseek(int fd, _off_t offset, int whence)
{
    // SEEK_SET, SEEK_CUR and SEEK_END are 0, 1, 2 on both sides.
    return Result(Sys<kLseek>(fd, offset, whence));
}

int _fstat(int fd, struct stat* out)
{
    Stat kernel;
    const long r = Result(Sys<kFstat>(fd, Arg(&kernel)));
    if (r == 0)
        runtime::NewlibStat(kernel, out);
    return static_cast<int>(r);
}

int _stat(const char* path, struct stat* out)
{
    Stat kernel;
    const long r = Result(Sys<kStat>(Arg(path), Arg(&kernel)));
    if (r == 0)
        runtime::NewlibStat(kernel, out);
    return static_cast<int>(r);
}

// A terminal answers the request for its settings (TCGETS); anything else refuses it.
int _isatty(int fd)
{
    uint32_t termios[16];
    const long tcgets = 0x5401;
    return Result(Sys<kIoctl>(fd, tcgets, Arg(termios))) == 0;
}

int _unlink(const char* path)
{
    return static_cast<int>(Result(Sys<kUnlink>(Arg(path))));
}

// newlib's own access and rename are built from stat, link and unlink; the kernel has both.
int access(const char* path, int mode)
{
    // F_OK, X_OK, W_OK and R_OK are 0, 1, 2, 4 on both sides.
    return static_cast<int>(Result(Sys<kAccess>(Arg(path), mode)));
}

int rename(const char* from, const char* to)
{
    return static_cast<int>(Result(Sys<kRename>(Arg(from), Arg(to))));
}

int fsync(int fd)
{
    return static_cast<int>(Result(Sys<kFsync>(fd)));
}

int fdatasync(int fd)
{
    return static_cast<int>(Result(Sys<kFdatasync>(fd)));
}

// The 2.4 call takes the length as an unsigned long: a negative one is refused here, as
// Linux refuses it.
int ftruncate(int fd, off_t length)
{
    if (length < 0) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(Result(Sys<kFtruncate>(fd, static_cast<long>(length))));
}

// Permission bits are numbered alike on both sides.
int fchmod(int fd, mode_t mode)
{
    return static_cast<int>(Result(Sys<kFchmod>(fd, static_cast<long>(mode & 07777))));
}

mode_t umask(mode_t mask)
{
    return static_cast<mode_t>(Sys<kUmask>(static_cast<long>(mask & 0777)));
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    // The 64-bit position follows the count in r3 (low word) and r4 (high word).
    const long high = offset < 0 ? -1 : 0;
    return Result(Sys<kPread>(fd, Arg(buffer), static_cast<long>(count), offset, high));
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list rest;
    va_start(rest, request);
    void* argument = va_arg(rest, void*);
    va_end(rest);
    return static_cast<int>(Result(Sys<kIoctl>(fd, static_cast<long>(request), Arg(argument))));
}

int mkdir(const char* path, mode_t mode)
{
    return static_cast<int>(Result(Sys<kMkdir>(Arg(path), static_cast<long>(mode))));
}

int chdir(const char* path)
{
    return static_cast<int>(Result(Sys<kChdir>(Arg(path))));
}

ssize_t readlink(const char* path, char* buffer, size_t size)
{
    return Result(Sys<kReadlink>(Arg(path), Arg(buffer), static_cast<long>(size)));
}

}  // extern "C"
