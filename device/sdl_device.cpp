// sdl_device.cpp -- the SDL 1.2 + SDL_mixer 1.2 device: window (or the handheld's
// screen), joystick 0 and keyboard, ticks, and channel 0 / music playback.
//
// On the desktop the 320x240 picture is scaled by a whole number with our own
// nearest-neighbour blit (so it looks the same under every SDL 1.2 implementation),
// letterboxed in fullscreen, and the buttons come from the keyboard and a gamepad as
// the settings file binds them. The handheld reads its own joystick buttons 0-17 and
// shows the picture 1:1.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/screenshot.h"
#include "device/sdl_audio.h"
#include "device/settings.h"

#if defined(COVERT_WINDOW_ICON) && !defined(COVERT_HANDHELD)
// RGBA rows of the window icon, generated from the installed icon's picture.
extern const int WindowIconWidth;
extern const int WindowIconHeight;
extern const uint8_t WindowIconPixels[];
#endif

namespace {

static_assert(SDL_HAT_UP == kHatBitUp && SDL_HAT_RIGHT == kHatBitRight && SDL_HAT_DOWN == kHatBitDown &&
                  SDL_HAT_LEFT == kHatBitLeft,
              "hat bits as SDL numbers them");

#ifndef COVERT_HANDHELD

#ifdef COVERT_WINDOW_ICON
// Must come before the first video mode is set.
void SetWindowIcon()
{
    const int w = WindowIconWidth, h = WindowIconHeight;
    SDL_Surface* icon = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
    if (!icon)
        return;
    // One bit a pixel, left to right from the top bit: which pixels the icon covers.
    std::vector<Uint8> mask(static_cast<size_t>((w + 7) / 8) * h, 0);
    SDL_LockSurface(icon);
    for (int y = 0; y < h; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(icon->pixels) + y * icon->pitch);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = WindowIconPixels + 4 * (y * w + x);
            row[x] = SDL_MapRGB(icon->format, p[0], p[1], p[2]);
            if (p[3] >= 128)
                mask[static_cast<size_t>(y * ((w + 7) / 8) + x / 8)] |= static_cast<Uint8>(0x80 >> (x % 8));
        }
    }
    SDL_UnlockSurface(icon);
    SDL_WM_SetIcon(icon, mask.data());
    SDL_FreeSurface(icon);
}
#else
void SetWindowIcon() {}
#endif

// Lower-case SDL key name to key; also "comma", since ',' separates names in a list.
SDLKey KeyByName(const std::string& name)
{
    if (name == "comma")
        return SDLK_COMMA;
    for (int k = SDLK_FIRST + 1; k < SDLK_LAST; ++k) {
        const char* n = SDL_GetKeyName(static_cast<SDLKey>(k));
        if (n && name.size() == std::strlen(n) && strcasecmp(n, name.c_str()) == 0 &&
            std::strcmp(n, "unknown key") != 0)
            return static_cast<SDLKey>(k);
    }
    return SDLK_UNKNOWN;
}

bool NonEmptyVariable(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

#endif

class Sdl final : public SdlAudio {
public:
    explicit Sdl(const WindowRequest& request) : SdlAudio(false), request_(request) {}

    int Init() override
    {
#if !defined(COVERT_HANDHELD) && !defined(__EMSCRIPTEN__)
        // Without a display SDL 1.2 falls back to drawing on the terminal.
        if (!NonEmptyVariable("DISPLAY") && !NonEmptyVariable("WAYLAND_DISPLAY") &&
            !NonEmptyVariable("SDL_VIDEODRIVER")) {
            errorText_ = "no display (DISPLAY is not set): run covert in a desktop session, under xvfb-run "
                         "(xvfb-run covert), or with --headless";
            return -1;
        }
#endif
#ifndef COVERT_HANDHELD
        // A new window opens in the middle of the screen unless the player says otherwise.
        setenv("SDL_VIDEO_CENTERED", "1", 0);
#endif
        const int status = SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
        if (status < 0)
            return status;
#ifndef COVERT_HANDHELD
        // The desktop size, read before any mode is set (afterwards SDL reports the window).
        if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) {
            desktopW_ = info->current_w;
            desktopH_ = info->current_h;
            desktopBpp_ = info->vfmt ? info->vfmt->BitsPerPixel : 0;
        }
        settings_ = LoadSettings(SettingsPath(), [](const std::string& n) { return KeyByName(n) != SDLK_UNKNOWN; });
        BindKeys();
#endif
        return status;
    }
    std::string ErrorText() override { return errorText_.empty() ? SDL_GetError() : errorText_; }
    void ShowCursor(int toggle) override { SDL_ShowCursor(toggle); }
    bool SetVideoMode(int width, int height, int bpp) override
    {
        width_ = width;
        height_ = height;
        bpp_ = bpp;
#ifdef COVERT_HANDHELD
        screen_ = SDL_SetVideoMode(width, height, bpp, SDL_HWSURFACE);
        if (!screen_)
            return false;
        ChoosePixelPath();
        return true;
#else
        SDL_WM_SetCaption("Covert", "covert");
        SetWindowIcon();
        scale_ = request_.scale > 0 ? request_.scale : settings_.scale > 0 ? settings_.scale : DefaultScale();
        fullscreen_ = request_.fullscreen || (settings_.fullscreen && !request_.windowed);
        return OpenWindow();
#endif
    }

    int NumJoysticks() override { return SDL_NumJoysticks(); }
    bool OpenJoystick() override
    {
        joystick_ = SDL_JoystickOpen(0);
#ifndef COVERT_HANDHELD
        if (joystick_)
            SDL_JoystickEventState(SDL_ENABLE);
#endif
        return joystick_ != nullptr;
    }
    void JoystickUpdate() override
    {
#ifdef COVERT_HANDHELD
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                quit_ = true;
        SDL_JoystickUpdate();
        down_ = 0;
        if (joystick_)
            for (int n = 0; n < kHandheldButtons && n < SDL_JoystickNumButtons(joystick_); ++n)
                if (SDL_JoystickGetButton(joystick_, n))
                    down_ |= 1u << n;
#else
        // Presses seen in the events since the last poll count even when already released,
        // so a tap shorter than a frame is not lost.
        uint32_t tapped = 0;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_KEYDOWN: {
                const SDLKey key = event.key.keysym.sym;
                if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT)) {
                    // Alt+Enter is the shell's, not a START press.
                    fullscreen_ = !fullscreen_;
                    if (!OpenWindow()) {
                        // Nothing left to show the game in: end it as a closed window would.
                        std::fprintf(stderr, "covert: cannot open the window again: %s\n", SDL_GetError());
                        quit_ = true;
                    }
                } else if (key == SDLK_F12) {
                    screenshotPending_ = true;
                } else {
                    if (key == SDLK_ESCAPE && !keyDown_[SDLK_ESCAPE])
                        escapeSince_ = SDL_GetTicks();
                    tapped |= KeyButtons(key);
                    SetKeyDown(key, true);
                }
                break;
            }
            case SDL_KEYUP:
                SetKeyDown(event.key.keysym.sym, false);
                break;
            case SDL_ACTIVEEVENT:
                // Keys released while another window has the keyboard send us nothing.
                if ((event.active.state & SDL_APPINPUTFOCUS) && !event.active.gain)
                    keyDown_.assign(keyDown_.size(), 0);
                break;
            case SDL_JOYBUTTONDOWN:
                if (event.jbutton.which == 0)
                    tapped |= PadInputButtons(settings_, PadInput{PadInput::kButton, event.jbutton.button});
                break;
            case SDL_JOYHATMOTION:
                if (event.jhat.which == 0)
                    tapped |= PadHatButtons(settings_, event.jhat.hat, event.jhat.value);
                break;
            case SDL_JOYAXISMOTION:
                if (event.jaxis.which == 0)
                    tapped |= PadAxisButtons(settings_, event.jaxis.axis, event.jaxis.value);
                break;
            default:
                break;
            }
        }
        SDL_JoystickUpdate();
        down_ = tapped | HeldKeys() | HeldPad();
        // Esc held for a second ends the game as closing the window does: a way out of
        // fullscreen that a stray press cannot take, and that draws nothing.
        if (keyDown_[SDLK_ESCAPE] && EscapeStillDown() && SDL_GetTicks() - escapeSince_ >= kEscapeQuitMs)
            quit_ = true;
#endif
    }
    bool Button(int n) override { return n >= 0 && n < kHandheldButtons && ((down_ >> n) & 1u); }
    bool QuitRequested() override { return quit_; }

    void Present(const uint16_t* pixels) override
    {
        ClipPresented();
        if (!screen_)
            return;
        if (SDL_MUSTLOCK(screen_) && SDL_LockSurface(screen_) < 0)
            return;
        if (borderFlips_ > 0) {
            // Letterbox borders: black, on every buffer of a double-buffered screen.
            std::memset(screen_->pixels, 0, static_cast<size_t>(screen_->pitch) * screen_->h);
            --borderFlips_;
        }
        Blit(pixels);
        if (SDL_MUSTLOCK(screen_))
            SDL_UnlockSurface(screen_);
        SDL_Flip(screen_);
#ifndef COVERT_HANDHELD
        if (screenshotPending_) {
            screenshotPending_ = false;
            SaveScreenshot(pixels);
        }
#endif
        // One presentation a main-loop pass: the count so far is the pass number.
        ++presents_;
    }
    uint32_t Ticks() override { return SDL_GetTicks(); }
    void Delay(uint32_t ms) override { SDL_Delay(ms); }

    void Quit() override
    {
        if (joystick_)
            SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_Quit();
        screen_ = nullptr;
    }

private:
    enum class PixelPath { kDirect16, kLookup32 };

    // How the RGB565 picture goes into this surface: straight 16-bit copies, or 32-bit
    // pixels built from two 256-entry tables (high byte and low byte of the RGB565 value).
    bool ChoosePixelPath()
    {
        const SDL_PixelFormat* f = screen_->format;
        if (f->BytesPerPixel == 2 && f->Rmask == 0xF800 && f->Gmask == 0x07E0 && f->Bmask == 0x001F) {
            path_ = PixelPath::kDirect16;
            return true;
        }
        if (f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0) {
            path_ = PixelPath::kLookup32;
            for (int v = 0; v < 256; ++v) {
                // High byte: red (bits 3-7) and the top three green bits (0-2).
                const unsigned r5 = v >> 3, gHigh = v & 7;
                const unsigned r8 = r5 << 3 | r5 >> 2;
                const unsigned gFromHigh = gHigh << 5 | gHigh >> 1;
                // Low byte: the low three green bits (5-7) and blue (0-4).
                const unsigned gLow = v >> 5, b5 = v & 31;
                const unsigned b8 = b5 << 3 | b5 >> 2;
                lutHigh_[v] = r8 << f->Rshift | gFromHigh << f->Gshift;
                lutLow_[v] = (gLow << 2) << f->Gshift | b8 << f->Bshift;
            }
            return true;
        }
        // Any other format: the caller asks SDL for a 16-bit surface, which it converts.
        return false;
    }

#ifndef COVERT_HANDHELD
    int DefaultScale() const
    {
        int scale = 1;
        if (desktopW_ > 0 && desktopH_ > 0) {
            // Leave room for window decorations and panels.
            while (scale < 8 && width_ * (scale + 1) <= desktopW_ * 9 / 10 &&
                   height_ * (scale + 1) <= desktopH_ * 9 / 10)
                ++scale;
        } else {
            scale = 2;
        }
        return scale;
    }

    bool OpenWindow()
    {
        // The desktop's own depth where we can write it, so SDL need not convert each frame.
        int depth = desktopBpp_ == 32 || desktopBpp_ == 16 ? desktopBpp_ : bpp_;
        screen_ = nullptr;
        if (fullscreen_) {
            int w = desktopW_, h = desktopH_;
            if (w < width_ || h < height_) {
                w = width_;
                h = height_;
            }
            screen_ = SDL_SetVideoMode(w, h, depth, SDL_SWSURFACE | SDL_FULLSCREEN);
            if (screen_ && !ChoosePixelPath())
                screen_ = SDL_SetVideoMode(w, h, bpp_, SDL_SWSURFACE | SDL_FULLSCREEN);
            if (!screen_) {
                std::fprintf(stderr, "covert: fullscreen is not available (%s); staying in a window\n",
                             SDL_GetError());
                fullscreen_ = false;
            }
        }
        if (!fullscreen_) {
            screen_ = SDL_SetVideoMode(width_ * scale_, height_ * scale_, depth, SDL_SWSURFACE);
            if (screen_ && !ChoosePixelPath())
                screen_ = SDL_SetVideoMode(width_ * scale_, height_ * scale_, bpp_, SDL_SWSURFACE);
        }
        if (!screen_)
            return false;
        if (!ChoosePixelPath()) {
            SDL_SetError("unusable screen pixel format");
            screen_ = nullptr;
            return false;
        }
        // Largest whole-number scale that fits, centred with black borders.
        blitScale_ = std::max(1, std::min(screen_->w / width_, screen_->h / height_));
        offsetX_ = std::max(0, (screen_->w - width_ * blitScale_) / 2);
        offsetY_ = std::max(0, (screen_->h - height_ * blitScale_) / 2);
        borderFlips_ = 2;
        rowBuffer_.assign(static_cast<size_t>(width_) * blitScale_, 0);
        SDL_ShowCursor(0);
        return true;
    }

    void BindKeys()
    {
        keyBindings_.clear();
        for (int b = 0; b < kHandheldButtons; ++b)
            for (const std::string& name : settings_.keys[b]) {
                const SDLKey key = KeyByName(name);
                if (key != SDLK_UNKNOWN)
                    keyBindings_.push_back({key, b});
            }
    }

    void SetKeyDown(SDLKey key, bool down)
    {
        if (key > SDLK_UNKNOWN && key < static_cast<int>(keyDown_.size()))
            keyDown_[key] = down;
    }

    uint32_t KeyButtons(SDLKey key) const
    {
        uint32_t bits = 0;
        for (const KeyBinding& k : keyBindings_)
            if (k.key == key)
                bits |= 1u << k.button;
        return bits;
    }

    // A key is held when its own press and release events say so and SDL's key state
    // agrees: the state alone briefly shows keys from before a window was re-created
    // (Alt+Enter), the events alone could miss a release.
    uint32_t HeldKeys() const
    {
        int count = 0;
        const Uint8* keys = SDL_GetKeyState(&count);
        uint32_t bits = 0;
        for (const KeyBinding& k : keyBindings_)
            if (k.key < count && keys[k.key] && keyDown_[k.key])
                bits |= 1u << k.button;
        return bits;
    }

    bool EscapeStillDown() const
    {
        int count = 0;
        const Uint8* keys = SDL_GetKeyState(&count);
        return SDLK_ESCAPE < count && keys[SDLK_ESCAPE];
    }

    uint32_t HeldPad()
    {
        if (!joystick_)
            return 0;
        pad_.buttons.resize(static_cast<size_t>(std::max(0, SDL_JoystickNumButtons(joystick_))));
        pad_.axes.resize(static_cast<size_t>(std::max(0, SDL_JoystickNumAxes(joystick_))));
        pad_.hats.resize(static_cast<size_t>(std::max(0, SDL_JoystickNumHats(joystick_))));
        for (size_t n = 0; n < pad_.buttons.size(); ++n)
            pad_.buttons[n] = SDL_JoystickGetButton(joystick_, static_cast<int>(n));
        for (size_t n = 0; n < pad_.axes.size(); ++n)
            pad_.axes[n] = SDL_JoystickGetAxis(joystick_, static_cast<int>(n));
        for (size_t n = 0; n < pad_.hats.size(); ++n)
            pad_.hats[n] = SDL_JoystickGetHat(joystick_, static_cast<int>(n));
        return PadButtons(settings_, pad_);
    }

    void SaveScreenshot(const uint16_t* pixels)
    {
        const std::string dir = ScreenshotDir();
        std::string error;
        if (dir.empty()) {
            std::fprintf(stderr, "covert: cannot save a screenshot: neither XDG_DATA_HOME nor HOME is set\n");
            return;
        }
        if (!MakeDirectories(dir, error)) {
            std::fprintf(stderr, "covert: cannot save a screenshot: cannot create directory '%s': %s\n",
                         dir.c_str(), error.c_str());
            return;
        }
        // Claim the name first, so an existing picture is never overwritten.
        uint64_t n = NextScreenshotNumber(dir);
        for (int tries = 0; tries < 1000; ++n, ++tries) {
            char name[40];
            std::snprintf(name, sizeof name, "/covert-%04llu.png", static_cast<unsigned long long>(n));
            const std::string path = dir + name;
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                std::fprintf(stderr, "covert: cannot save a screenshot: cannot create '%s': %s\n",
                             path.c_str(), std::strerror(errno));
                return;
            }
            close(fd);
            if (!WriteRgb565Png(path, pixels, width_, height_)) {
                unlink(path.c_str());
                std::fprintf(stderr, "covert: cannot save a screenshot: writing '%s' failed\n", path.c_str());
                return;
            }
            std::printf("Screenshot saved: %s (frame %u)\n", path.c_str(), presents_);
            std::fflush(stdout);
            return;
        }
        std::fprintf(stderr, "covert: cannot save a screenshot: no free name in '%s'\n", dir.c_str());
    }
#endif

    // Nearest-neighbour copy of the 320x240 RGB565 frame into the surface: each source
    // row is widened once into a row buffer, then copied to its `blitScale_` lines.
    void Blit(const uint16_t* pixels)
    {
        uint8_t* const base = static_cast<uint8_t*>(screen_->pixels);
        const int pitch = screen_->pitch;
        const int s = blitScale_;
        const int bytesPerPixel = path_ == PixelPath::kDirect16 ? 2 : 4;
        const size_t rowBytes = static_cast<size_t>(width_) * s * bytesPerPixel;
        if (path_ == PixelPath::kDirect16 && s == 1) {
            if (pitch == width_ * 2 && offsetX_ == 0 && offsetY_ == 0) {
                std::memcpy(base, pixels, static_cast<size_t>(width_) * height_ * 2);
                return;
            }
            for (int y = 0; y < height_; ++y)
                std::memcpy(base + (offsetY_ + y) * pitch + offsetX_ * 2, pixels + y * width_, rowBytes);
            return;
        }
        for (int y = 0; y < height_; ++y) {
            const uint16_t* in = pixels + y * width_;
            const void* row;
            if (path_ == PixelPath::kDirect16) {
                uint16_t* out = reinterpret_cast<uint16_t*>(rowBuffer_.data());
                for (int x = 0; x < width_; ++x)
                    for (int k = 0; k < s; ++k)
                        *out++ = in[x];
                row = rowBuffer_.data();
            } else {
                uint32_t* out = rowBuffer_.data();
                if (s == 1) {
                    // Unscaled: convert straight into the surface.
                    out = reinterpret_cast<uint32_t*>(base + (offsetY_ + y) * pitch) + offsetX_;
                    for (int x = 0; x < width_; ++x)
                        out[x] = lutHigh_[in[x] >> 8] | lutLow_[in[x] & 0xFF];
                    continue;
                }
                for (int x = 0; x < width_; ++x) {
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

    struct KeyBinding {
        SDLKey key;
        int button;
    };
    WindowRequest request_;
    std::string errorText_;   // a failure of ours, before SDL was asked
    uint32_t presents_ = 0;
    SDL_Surface* screen_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    uint32_t down_ = 0;   // bit n: handheld button n at the last poll
    bool quit_ = false;
    bool fullscreen_ = false;
    bool screenshotPending_ = false;
    static constexpr uint32_t kEscapeQuitMs = 1000;
    uint32_t escapeSince_ = 0;   // ticks when Esc went down
    int scale_ = 1, blitScale_ = 1, offsetX_ = 0, offsetY_ = 0, borderFlips_ = 0;
    int width_ = 320, height_ = 240, bpp_ = 16;
    int desktopW_ = 0, desktopH_ = 0, desktopBpp_ = 0;
    PixelPath path_ = PixelPath::kDirect16;
    uint32_t lutHigh_[256] = {};
    uint32_t lutLow_[256] = {};
    // One widened source row: 16-bit pixels use the first half of the buffer.
    std::vector<uint32_t> rowBuffer_ = std::vector<uint32_t>(320 * 8);
    Settings settings_;
    PadState pad_;
    std::vector<KeyBinding> keyBindings_;
    std::vector<uint8_t> keyDown_ = std::vector<uint8_t>(SDLK_LAST, 0);   // by our own key events
};

}  // namespace

Device* SdlDevice(const WindowRequest& request)
{
    static Sdl device(request);
    return &device;
}
