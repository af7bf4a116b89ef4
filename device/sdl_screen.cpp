// sdl_screen.cpp -- the RGB565 frame into an SDL 1.2 surface.
#include "device/sdl_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

// Puts RGB565 frames on an SDL surface the caller supplies. Adopt picks the pixel path from the
// surface's format and, for 32-bit pixels, fills two 256-entry tables. Fit then derives scale,
// offsets and row buffer from the adopted surface, so it has to run after Adopt and again whenever
// the surface changes. Show locks, clears the borders while flips are owed, has Blit write the
// picture, unlocks and flips; with no surface it does nothing.
bool SdlScreen::Adopt(SDL_Surface* surface)
{
    screen_ = surface;
    if (!screen_)
        return false;
    const SDL_PixelFormat* f = screen_->format;
    if (f->BytesPerPixel == 2 && f->Rmask == 0xF800 && f->Gmask == 0x07E0 && f->Bmask == 0x001F) {
        path_ = PixelPath::kDirect16;
        return true;
    }
    // Zero loss means each channel has a full 8 bits; the order of the channels is free, since the
    // tables use the format's shifts.
    if (f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0) {
        path_ = PixelPath::kLookup32;
        for (int v = 0; v < 256; ++v) {
            // High byte: red (bits 3-7) and the top three green bits (0-2).
            const unsigned r5 = v >> 3, gHigh = v & 7;
            // The top bits are repeated at the bottom so that full intensity stays full: 31 gives
            // 248 | 7 = 255.
            const unsigned r8 = r5 << 3 | r5 >> 2;
            const unsigned gFromHigh = gHigh << 5 | gHigh >> 1;
            // Low byte: the low three green bits (5-7) and blue (0-4).
            const unsigned gLow = v >> 5, b5 = v & 31;
            const unsigned b8 = b5 << 3 | b5 >> 2;
            // Green is split over both tables and joined by OR. For 0x07E0 the high byte gives 7
            // << 5 | 7 >> 1 = 227 and the low byte 7 << 2 = 28, together 255.
            lutHigh_[v] = r8 << f->Rshift | gFromHigh << f->Gshift;
            lutLow_[v] = (gLow << 2) << f->Gshift | b8 << f->Bshift;
        }
        return true;
    }
    return false;
}

void SdlScreen::Fit()
{
    // The tighter direction decides: a 320x240 frame on 1024x768 gets scale 3, with offsets 32 and
    // 24.
    blitScale_ = std::max(1, std::min(screen_->w / kScreenWidth, screen_->h / kScreenHeight));
    offsetX_ = std::max(0, (screen_->w - kScreenWidth * blitScale_) / 2);
    offsetY_ = std::max(0, (screen_->h - kScreenHeight * blitScale_) / 2);
    borderFlips_ = 2;
    rowBuffer_.assign(static_cast<size_t>(kScreenWidth) * blitScale_, 0);
}

void SdlScreen::Show(const uint16_t* pixels)
{
    if (!screen_)
        return;
    if (SDL_MUSTLOCK(screen_) && SDL_LockSurface(screen_) < 0)
        return;
    // Counted down only after a successful lock, so a skipped frame does not use up a border
    // clear.
    if (borderFlips_ > 0) {
        std::memset(screen_->pixels, 0, static_cast<size_t>(screen_->pitch) * screen_->h);
        --borderFlips_;
    }
    Blit(pixels);
    // SDL wants the surface unlocked before it is flipped.
    if (SDL_MUSTLOCK(screen_))
        SDL_UnlockSurface(screen_);
    SDL_Flip(screen_);
}

// Each source row is widened once into the row buffer, then copied to its `blitScale_`
// lines.
void SdlScreen::Blit(const uint16_t* pixels)
{
    constexpr int width = kScreenWidth, height = kScreenHeight;
    uint8_t* const base = static_cast<uint8_t*>(screen_->pixels);
    const int pitch = screen_->pitch;
    const int s = blitScale_;
    const int bytesPerPixel = path_ == PixelPath::kDirect16 ? 2 : 4;
    const size_t rowBytes = static_cast<size_t>(width) * s * bytesPerPixel;
    if (path_ == PixelPath::kDirect16 && s == 1) {
        // One copy is right only if surface lines follow each other without padding and the frame
        // starts at the first pixel.
        if (pitch == width * 2 && offsetX_ == 0 && offsetY_ == 0) {
            std::memcpy(base, pixels, static_cast<size_t>(width) * height * 2);
            return;
        }
        for (int y = 0; y < height; ++y)
            std::memcpy(base + (offsetY_ + y) * pitch + offsetX_ * 2, pixels + y * width, rowBytes);
        return;
    }
    for (int y = 0; y < height; ++y) {
        const uint16_t* in = pixels + y * width;
        const void* row;
        if (path_ == PixelPath::kDirect16) {
            uint16_t* out = reinterpret_cast<uint16_t*>(rowBuffer_.data());
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < s; ++k)
                    *out++ = in[x];
            row = rowBuffer_.data();
        } else {
            uint32_t* out = rowBuffer_.data();
            if (s == 1) {
                // Unscaled: convert straight into the surface.
                out = reinterpret_cast<uint32_t*>(base + (offsetY_ + y) * pitch) + offsetX_;
                for (int x = 0; x < width; ++x)
                    out[x] = lutHigh_[in[x] >> 8] | lutLow_[in[x] & 0xFF];
                continue;
            }
            for (int x = 0; x < width; ++x) {
                const uint32_t v = lutHigh_[in[x] >> 8] | lutLow_[in[x] & 0xFF];
                for (int k = 0; k < s; ++k)
                    *out++ = v;
            }
            row = rowBuffer_.data();
        }
        uint8_t* line = base + (offsetY_ + y * s) * pitch + offsetX_ * bytesPerPixel;
        for (int k = 0; k < s; ++k, line += pitch)
            std::memcpy(line, row, rowBytes);
    }
}
