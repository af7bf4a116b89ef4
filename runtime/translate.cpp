// translate.cpp -- newlib's values and structures to the kernel's and back: open flags,
// error numbers, struct stat, timeval/timespec and signal numbers.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "runtime/linux.h"

namespace runtime {

// The access mode is a two-bit value and is copied whole; the other flags are single bits looked
// up one by one, and a flag without a row is dropped. O_WRONLY | O_CREAT | O_TRUNC becomes 1 |
// 0100 | 01000 = 01101.
uint32_t KernelOpenFlags(int flags)
{
    struct Pair {
        int newlib;
        uint32_t kernel;
    };
    static const Pair kFlags[] = {
        {O_CREAT, linux24::kOCreat},       {O_EXCL, linux24::kOExcl},
        {O_NOCTTY, linux24::kONoctty},     {O_TRUNC, linux24::kOTrunc},
        {O_APPEND, linux24::kOAppend},     {O_NONBLOCK, linux24::kONonblock},
        {O_SYNC, linux24::kOSync},         {O_DIRECTORY, linux24::kODirectory},
        {O_NOFOLLOW, linux24::kONofollow},
    };
    uint32_t out = static_cast<uint32_t>(flags & O_ACCMODE);  // 0, 1, 2 on both sides
    for (const Pair& p : kFlags)
        if (flags & p.newlib)
            out |= p.kernel;
    return out;
}

// Takes the positive number, so callers negate the kernel's result first.
int NewlibErrno(long e)
{
    // 1-34 are the same on both sides; above that the two lists part.
    if (e >= 1 && e <= 34)
        return static_cast<int>(e);
    struct Pair {
        int kernel, newlib;
    };
    // The left column has to be plain numbers, because the E names here carry newlib's values. A
    // number without a row, such as 41, ends as EIO.
    static const Pair kErrors[] = {
        {35, EDEADLK},       {36, ENAMETOOLONG},  {37, ENOLCK},       {38, ENOSYS},
        {39, ENOTEMPTY},     {40, ELOOP},         {42, ENOMSG},       {43, EIDRM},
        {60, ENOSTR},        {61, ENODATA},       {62, ETIME},        {63, ENOSR},
        {67, ENOLINK},       {71, EPROTO},        {72, EMULTIHOP},    {74, EBADMSG},
        {75, EOVERFLOW},     {84, EILSEQ},        {88, ENOTSOCK},     {89, EDESTADDRREQ},
        {90, EMSGSIZE},      {91, EPROTOTYPE},    {92, ENOPROTOOPT},  {93, EPROTONOSUPPORT},
        {95, EOPNOTSUPP},    {96, EPFNOSUPPORT},  {97, EAFNOSUPPORT}, {98, EADDRINUSE},
        {99, EADDRNOTAVAIL}, {100, ENETDOWN},     {101, ENETUNREACH}, {102, ENETRESET},
        {103, ECONNABORTED}, {104, ECONNRESET},   {105, ENOBUFS},     {106, EISCONN},
        {107, ENOTCONN},     {109, ETOOMANYREFS}, {110, ETIMEDOUT},   {111, ECONNREFUSED},
        {112, EHOSTDOWN},    {113, EHOSTUNREACH}, {114, EALREADY},    {115, EINPROGRESS},
        {116, ESTALE},       {122, EDQUOT},       {125, ECANCELED},
    };
    for (const Pair& p : kErrors)
        if (p.kernel == e)
            return p.newlib;
    // A kernel error newlib has no name for: still a failure, of an unknown kind.
    return EIO;
}

long Result(long r)
{
    // Only -4095 to -1 counts as failure, so a high address that is negative as a long still
    // passes through. -110 sets errno to ETIMEDOUT and returns -1; success leaves errno alone.
    if (linux24::Failed(r)) {
        errno = NewlibErrno(-r);
        return -1;
    }
    return r;
}

void NewlibStat(const linux24::Stat& k, struct stat* out)
{
    *out = {};
    out->st_dev = static_cast<dev_t>(k.dev);
    out->st_ino = k.ino;
    out->st_mode = k.mode;  // the S_IF* and permission bits agree
    out->st_nlink = k.nlink;
    out->st_uid = k.uid;
    out->st_gid = k.gid;
    out->st_rdev = static_cast<dev_t>(k.rdev);
    out->st_size = static_cast<off_t>(k.size);
    // Whole seconds only: the kernel's nanosecond fields are not carried over, and tv_nsec keeps
    // the zero from the clearing above.
    out->st_atim.tv_sec = k.atime;
    out->st_mtim.tv_sec = k.mtime;
    out->st_ctim.tv_sec = k.ctime;
    out->st_blksize = static_cast<blksize_t>(k.blksize);
    out->st_blocks = static_cast<blkcnt_t>(k.blocks);
}

void NewlibTimeval(const linux24::Timeval& k, struct timeval* out)
{
    out->tv_sec = k.sec;
    out->tv_usec = k.usec;
}

bool KernelTimespec(const struct timespec& in, linux24::Timespec* out)
{
    // Checked before the casts, which would cut a 64-bit count of 4294967301 seconds down to 5. On
    // false *out is left unwritten, and nanosleep answers EINVAL without making the call.
    if (in.tv_sec < 0 || in.tv_sec > INT32_MAX || in.tv_nsec < 0 || in.tv_nsec >= 1000000000)
        return false;
    out->sec = static_cast<int32_t>(in.tv_sec);
    out->nsec = static_cast<int32_t>(in.tv_nsec);
    return true;
}

// Widening needs no range check, unlike the way in.
void NewlibTimespec(const linux24::Timespec& k, struct timespec* out)
{
    out->tv_sec = k.sec;
    out->tv_nsec = k.nsec;
}

// The number is returned untranslated, so a case may be added only if both sides give that signal
// the same value. sigaction also filters its mask through this.
int SharedSignal(int s)
{
    switch (s) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGFPE:
    case SIGKILL:
    case SIGSEGV:
    case SIGPIPE:
    case SIGALRM:
    case SIGTERM: return s;
    // Signal 0 lands here too, so _kill refuses it with EINVAL.
    default: return -1;
    }
}

}  // namespace runtime
