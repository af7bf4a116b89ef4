// handheld_buttons.cpp -- the buttons from the GPIO registers or the button device.
#include "device/handheld_buttons.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "device/device.h"

namespace handheld_buttons {

uint32_t FromRegisters(uint16_t portC, uint16_t portD, uint16_t portM)
{
    // Held pins read 0: invert, then place each port's bits at their button numbers.
    const uint32_t c = static_cast<uint16_t>(~portC), d = static_cast<uint16_t>(~portD),
                   m = static_cast<uint16_t>(~portM);
    uint32_t mask = (m & 0xFFu) | (c & 0xFF00u);
    if (d & 0x80u)
        mask |= 1u << kVolUp;
    if (d & 0x40u)
        mask |= 1u << kVolDown;
    return mask;
}

bool Source::OpenRegisters(const char* memoryPath, off_t offset)
{
    Close();
    const int fd = open(memoryPath, O_RDONLY);
    if (fd < 0)
        return false;
    void* page = mmap(nullptr, kPageBytes, PROT_READ, MAP_SHARED, fd, offset);
    close(fd);
    if (page == MAP_FAILED)
        return false;
    page_ = page;
    regs_ = static_cast<volatile uint16_t*>(page);
    return true;
}

bool Source::OpenDevice(const char* path)
{
    Close();
    fd_ = open(path, O_RDONLY);
    return fd_ >= 0;
}

void Source::Close()
{
    if (page_)
        munmap(page_, kPageBytes);
    page_ = nullptr;
    regs_ = nullptr;
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

uint32_t Source::Read()
{
    if (regs_)
        return FromRegisters(regs_[kPortC / 2], regs_[kPortD / 2], regs_[kPortM / 2]);
    if (fd_ < 0)
        return 0;
    uint8_t b[4];
    ssize_t got;
    do
        got = read(fd_, b, sizeof b);
    while (got < 0 && errno == EINTR);
    // A short read or the end of a script: nothing held.
    if (got != static_cast<ssize_t>(sizeof b))
        return 0;
    const uint32_t mask = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return mask & ((1u << kHandheldButtons) - 1);
}

}  // namespace handheld_buttons
