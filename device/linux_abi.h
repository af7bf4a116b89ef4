// linux_abi.h -- the few kernel interfaces the handheld device speaks: the frame buffer's
// screen queries, the OSS sound card's format and buffer calls and its mixer's volume
// call. Their request numbers and record layouts as the handheld's 32-bit ARM kernel has
// them (the handheld build has no kernel headers; the desktop's unit test checks the
// numbers against its own).
#pragma once
#include <cstdint>

namespace linux_abi {

// Request numbers: direction in bits 30-31 (1 write, 2 read), argument size in 16-29,
// a type letter in 8-15, the number in 0-7.
constexpr unsigned long Ioc(unsigned dir, unsigned type, unsigned nr, unsigned size)
{
    return static_cast<unsigned long>(dir) << 30 | static_cast<unsigned long>(size) << 16 |
           type << 8 | nr;
}
constexpr unsigned kRead = 2, kWrite = 1;

// Frame buffer.
constexpr unsigned long kFbGetVarScreenInfo = 0x4600;
constexpr unsigned long kFbGetFixScreenInfo = 0x4602;

struct FbBitField {
    uint32_t offset, length, msbRight;
};
struct FbVarScreenInfo {
    uint32_t xres, yres, xresVirtual, yresVirtual, xoffset, yoffset;
    uint32_t bitsPerPixel, grayscale;
    FbBitField red, green, blue, transp;
    uint32_t nonstd, activate, height, width, accelFlags;
    uint32_t timing[9];           // pixel clock, four margins, two sync lengths, sync, mode
    uint32_t rotateAndColour[2];  // reserved in older kernels
    uint32_t reserved[4];
};
static_assert(sizeof(FbVarScreenInfo) == 160, "the kernel's variable screen record");
// On the 32-bit kernel: the `unsigned long` addresses are 32 bits.
struct FbFixScreenInfo {
    char id[16];
    uint32_t smemStart, smemLen, type, typeAux, visual;
    uint16_t xpanStep, ypanStep, ywrapStep, pad;
    uint32_t lineLength, mmioStart, mmioLen, accel;
    uint16_t capabilities, reserved[2], pad2;
};
static_assert(sizeof(FbFixScreenInfo) == 68, "the kernel's fixed screen record");

// OSS sound card.
constexpr unsigned kDsp = 'P';
constexpr unsigned long kDspSpeed = Ioc(kRead | kWrite, kDsp, 2, 4);
constexpr unsigned long kDspSetFormat = Ioc(kRead | kWrite, kDsp, 5, 4);
constexpr unsigned long kDspChannels = Ioc(kRead | kWrite, kDsp, 6, 4);
constexpr unsigned long kDspSetFragment = Ioc(kRead | kWrite, kDsp, 10, 4);
constexpr unsigned long kDspGetOutputSpace = Ioc(kRead, kDsp, 12, 16);
constexpr int kFormatS16Le = 0x10;
struct AudioBufInfo {
    int32_t fragments;  // whole fragments free
    int32_t fragTotal;  // fragments in the buffer
    int32_t fragSize;   // bytes
    int32_t bytes;      // bytes free
};

// OSS mixer: the PCM (wave output) level, left in bits 0-7 and right in 8-15, 0-100.
constexpr unsigned long kMixerWritePcm = Ioc(kRead | kWrite, 'M', 4, 4);

}  // namespace linux_abi
