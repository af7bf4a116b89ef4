// linux.h -- the handheld's kernel as this runtime sees it: Linux 2.4 on ARM with the old
// system-call ABI (the call number in the swi instruction, 0x900000 + NR; arguments in
// r0-r6; the result in r0, -errno on failure), and the kernel's own structures, which
// newlib lays out differently. Only for the runtime's own files.
#pragma once
#include <cstdint>

namespace linux24 {

// Call numbers of the 2.4 ARM table (arch/arm's calls list of that kernel).
enum Call : unsigned {
    kExit = 1,
    kRead = 3,
    kWrite = 4,
    kOpen = 5,
    kClose = 6,
    kUnlink = 10,
    kExecve = 11,
    kChdir = 12,
    kLseek = 19,
    kGetpid = 20,
    kAccess = 33,
    kKill = 37,
    kRename = 38,
    kMkdir = 39,
    kBrk = 45,
    kIoctl = 54,
    kUmask = 60,
    kSigaction = 67,
    kGettimeofday = 78,
    kReadlink = 85,
    kOldMmap = 90,
    kMunmap = 91,
    kFtruncate = 93,
    kFchmod = 94,
    kStat = 106,
    kFstat = 108,
    kFsync = 118,
    kFdatasync = 148,
    kNanosleep = 162,
    kPread = 180,
};

// One call. The arguments are plain values computed by the caller before the registers
// are loaded: an expression evaluated between two register-variable assignments could
// itself use (and clobber) r0-r3.
template <Call N>
inline long Sys(long a0 = 0, long a1 = 0, long a2 = 0, long a3 = 0, long a4 = 0)
{
    register long r0 asm("r0") = a0;
    register long r1 asm("r1") = a1;
    register long r2 asm("r2") = a2;
    register long r3 asm("r3") = a3;
    register long r4 asm("r4") = a4;
    asm volatile("swi %[number]"
                 : "+r"(r0)
                 : "r"(r1), "r"(r2), "r"(r3), "r"(r4), [number] "i"(0x900000 + N)
                 : "memory");
    return r0;
}

// A result from -4095 to -1 is an error number.
inline bool Failed(long result)
{
    return static_cast<unsigned long>(result) > -4096ul;
}

// The kernel's struct stat on ARM: 64 bytes, 16-bit ids, 32-bit times.
struct Stat {
    uint16_t dev, pad1;
    uint32_t ino;
    uint16_t mode, nlink, uid, gid, rdev, pad2;
    uint32_t size, blksize, blocks;
    uint32_t atime, atimeNsec, mtime, mtimeNsec, ctime, ctimeNsec;
    uint32_t unused4, unused5;
};
static_assert(sizeof(Stat) == 64, "the 2.4 ARM struct stat is 64 bytes");

// 32-bit seconds, unlike newlib's 64-bit time_t.
struct Timeval {
    int32_t sec, usec;
};
struct Timespec {
    int32_t sec, nsec;
};

// The argument block of old_mmap (call 90), which takes a pointer to it.
struct MmapArguments {
    uint32_t addr, length, prot, flags, fd, offset;
};

// The old sigaction's structure (call 67): one word of mask.
struct OldSigaction {
    uint32_t handler, mask, flags, restorer;
};
// Calls a handler interrupted are restarted (signal()'s BSD meaning, as glibc gives it).
constexpr uint32_t kSaRestart = 0x10000000;

// Open flags of ARM Linux (newlib's have other values).
enum OpenFlag : uint32_t {
    kOCreat = 0100,
    kOExcl = 0200,
    kONoctty = 0400,
    kOTrunc = 01000,
    kOAppend = 02000,
    kONonblock = 04000,
    kOSync = 010000,
    kODirectory = 040000,
    kONofollow = 0100000,
};

}  // namespace linux24

// The translations between newlib's values and the kernel's (translate.cpp).
struct stat;
struct timeval;
struct timespec;
namespace runtime {
uint32_t KernelOpenFlags(int newlibFlags);
int NewlibErrno(long kernelErrno);
void NewlibStat(const linux24::Stat& kernel, struct stat* out);
void NewlibTimeval(const linux24::Timeval& kernel, struct timeval* out);
// False when the time does not fit the kernel's 32-bit seconds or has a bad nanosecond count.
bool KernelTimespec(const struct timespec& in, linux24::Timespec* out);
void NewlibTimespec(const linux24::Timespec& kernel, struct timespec* out);
// A signal number both sides agree on, or -1: newlib numbers the signals above 15 (and
// 7, 10, 12) the BSD way, the kernel the System V way.
int SharedSignal(int signal);
// The result of a call as a C library function returns it: the value, or -1 with errno set.
long Result(long kernelResult);
}  // namespace runtime
