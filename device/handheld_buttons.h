// handheld_buttons.h -- the handheld's buttons as the 18-button mask (bit n: button n of
// device.h held), from either of two sources:
// - its GPIO pin-level registers in the 0xC0000000 register page, reached through
//   physical memory: only on the recognised handheld started plain, as the memory
//   timings are;
// - its button device, whose every read gives the buttons held as four bytes, the
//   mask above in little-endian order. A regular file in its place (a test's script)
//   gives one state a read, then nothing held once it is used up.
#pragma once
#include <sys/types.h>

#include <cstdint>

namespace handheld_buttons {

// Byte offsets in the register page of the three 16-bit pin-level registers that hold
// the buttons. A pin reads 0 while its button is held.
constexpr uint32_t kPortC = 0x1184;  // bits 8-15: START, SELECT, L, R, A, B, X, Y
constexpr uint32_t kPortD = 0x1186;  // bit 6: volume down, bit 7: volume up
constexpr uint32_t kPortM = 0x1198;  // bits 0-7: the stick's eight directions, as buttons 0-7
constexpr uint32_t kPageBytes = 0x10000;

// The mask from the three registers' raw (active-low) values.
uint32_t FromRegisters(uint16_t portC, uint16_t portD, uint16_t portM);

class Source {
public:
    ~Source() { Close(); }
    // The registers in the page at `offset` of `memoryPath`; false when it cannot be mapped.
    bool OpenRegisters(const char* memoryPath, off_t offset);
    // The button device; false when it cannot be opened.
    bool OpenDevice(const char* path);
    void Close();
    bool IsOpen() const { return regs_ != nullptr || fd_ >= 0; }
    // The buttons held now.
    uint32_t Read();

private:
    volatile uint16_t* regs_ = nullptr;
    void* page_ = nullptr;
    int fd_ = -1;
};

}  // namespace handheld_buttons
