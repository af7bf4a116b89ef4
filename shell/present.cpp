// present.cpp -- palette, the RGB565 conversion with per-channel persistence, pacing.
#include "shell/present.h"

#include "shell/device.h"
#include "shell/input.h"
#include "shell/shell_state.h"

namespace {

constexpr uint32_t kPaletteRGB[32] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    0x202020, 0x0000BA, 0x00BA00, 0x00BABA, 0xBA0000, 0xBA00BA, 0xBA6500, 0xBABABA,
    0x656565, 0x6565EF, 0x65EF65, 0x65EFEF, 0xEF6565, 0xEF65EF, 0xEFEF65, 0xEFEFEF,
};

// Per palette index, precomputed once: red already in place, 3 x blue, green.
uint16_t RedBits[256];
uint16_t Blue3[256];
uint16_t Green[256];

}  // namespace

void BuildPalette()
{
    for (int i = 0; i < 32; ++i) {
        Palette[i][0] = static_cast<uint8_t>(kPaletteRGB[i] >> 16);
        Palette[i][1] = static_cast<uint8_t>(kPaletteRGB[i] >> 8);
        Palette[i][2] = static_cast<uint8_t>(kPaletteRGB[i]);
    }
    for (int i = 0; i < 256; ++i) {
        RedBits[i] = static_cast<uint16_t>((Palette[i][0] >> 3) << 11);
        Green[i] = Palette[i][1];
        Blue3[i] = static_cast<uint16_t>(3 * Palette[i][2]);
    }
}

void ConvertFrame()
{
    // Blue moves three quarters of the way to its new value each frame, green a quarter;
    // red has no persistence.
    for (int i = 0; i < kCanvasBytes; ++i) {
        const uint8_t p = FrameBuffer[i];
        const unsigned s = PersistenceBlue[i] + Blue3[p];
        const unsigned t = 3u * PersistenceGreen[i] + Green[p];
        PersistenceBlue[i] = static_cast<uint16_t>(s >> 2);
        PersistenceGreen[i] = static_cast<uint16_t>(t >> 2);
        OutputBuffer[i] = static_cast<uint16_t>(RedBits[p] | (t >> 4) << 5 | (s >> 5));
    }
}

void PresentFrame()
{
    PollInput();
    ConvertFrame();
    Dev()->Present(OutputBuffer);
    // At least 40 ms between frame starts, by unsigned difference so the tick wrap is harmless.
    while (static_cast<uint32_t>(TicksNow - TicksAtLastFrame) <= 39) {
        TicksNow = Dev()->Ticks();
        Dev()->Delay(1);
    }
    TicksAtLastFrame = TicksNow;
    ChannelBusy = 0;
    if (Dev()->Playing(0))
        ChannelBusy = 1;
}
