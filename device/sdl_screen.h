// sdl_screen.h -- the game's RGB565 frame into an SDL 1.2 screen surface: straight 16-bit
// copies, or 32-bit pixels through lookup tables; scaled by a whole number with our own
// nearest-neighbour copy (so it looks the same under every SDL 1.2), centred with black
// borders. The desktop SDL device's.
#pragma once
#include <cstdint>
#include <vector>

#include "device/device.h"

// SDL's type is only named here: SDL stays in device/sdl_*.cpp.
struct SDL_Surface;

class SdlScreen {
public:
    // Takes `surface` (or none) as the screen: false when its pixel format is one we
    // cannot write, which SDL converts if asked for a 16-bit surface instead.
    bool Adopt(SDL_Surface* surface);
    // The largest whole-number scale of the frame that fits the surface, centred; the
    // borders are painted black on the next two flips (both buffers of a double-buffered
    // screen).
    void Fit();
    SDL_Surface* Surface() const { return screen_; }
    // Lock, copy, unlock, flip.
    void Show(const uint16_t* pixels);

private:
    enum class PixelPath { kDirect16, kLookup32 };
    void Blit(const uint16_t* pixels);

    SDL_Surface* screen_ = nullptr;
    PixelPath path_ = PixelPath::kDirect16;
    int blitScale_ = 1, offsetX_ = 0, offsetY_ = 0, borderFlips_ = 0;
    // The RGB565 value's high and low byte to the surface's 32-bit pixel.
    uint32_t lutHigh_[256] = {};
    uint32_t lutLow_[256] = {};
    // One widened source row: 16-bit pixels use the first half of the buffer.
    std::vector<uint32_t> rowBuffer_ = std::vector<uint32_t>(kScreenWidth * 8);
};
