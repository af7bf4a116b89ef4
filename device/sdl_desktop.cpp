// sdl_desktop.cpp -- the SDL 1.2 + SDL_mixer 1.2 device of the desktop: a window (or
// fullscreen, letterboxed) showing the picture scaled by a whole number, the keyboard and
// a gamepad as the settings file binds them, ticks, channel 0 and the music.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dirent.h>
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
#include "device/sdl_screen.h"
#include "device/settings.h"

#ifdef COVERT_WINDOW_ICON
// RGBA rows of the window icon, generated from the installed icon's picture.
extern const int WindowIconWidth;
extern const int WindowIconHeight;
extern const uint8_t WindowIconPixels[];
#endif

namespace {

static_assert(SDL_HAT_UP == kHatBitUp && SDL_HAT_RIGHT == kHatBitRight && SDL_HAT_DOWN == kHatBitDown &&
                  SDL_HAT_LEFT == kHatBitLeft,
              "hat bits as SDL numbers them");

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

// Screenshot name: covert-NNNN.png, one past the highest number already in `dir`.
int NextScreenshotNumber(const std::string& dir)
{
    int highest = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            int n = 0;
            char tail[8] = {0};
            if (std::sscanf(e->d_name, "covert-%d.%4s", &n, tail) == 2 && std::strcmp(tail, "png") == 0)
                highest = std::max(highest, n);
        }
        closedir(d);
    }
    return highest + 1;
}

class DesktopSdl final : public SdlAudio {
public:
    DesktopSdl() : SdlAudio(false) {}

    DeviceOpening Open(const DeviceRequest& request) override
    {
        DeviceOpening opening;
        opening.silentWithoutAudio = true;
        // Without a display SDL 1.2 falls back to drawing on the terminal.
        if (!NonEmptyVariable("DISPLAY") && !NonEmptyVariable("WAYLAND_DISPLAY") &&
            !NonEmptyVariable("SDL_VIDEODRIVER")) {
            opening.system = {true, "no display (DISPLAY is not set): run covert in a desktop session, under "
                                    "xvfb-run (xvfb-run covert), or with --headless"};
            return opening;
        }
        // A new window opens in the middle of the screen unless the player says otherwise.
        setenv("SDL_VIDEO_CENTERED", "1", 0);
        if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
            opening.system = {true, SDL_GetError()};
            return opening;
        }
        // The desktop size, read before any mode is set (afterwards SDL reports the window).
        if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) {
            desktopW_ = info->current_w;
            desktopH_ = info->current_h;
            desktopBpp_ = info->vfmt ? info->vfmt->BitsPerPixel : 0;
        }
        settings_ = LoadSettings(SettingsPath(), [](const std::string& n) { return KeyByName(n) != SDLK_UNKNOWN; });
        BindKeys();

        // A desktop without a sound card plays on in silence; channel 0 is then timed by
        // clip length, as a headless run times it, so message reading still waits.
        opening.audio = OpenMixer(request);
        SDL_ShowCursor(0);
        SDL_WM_SetCaption("Covert", "covert");
        SetWindowIcon();
        scale_ = request.scale > 0 ? request.scale : settings_.scale > 0 ? settings_.scale : DefaultScale();
        fullscreen_ = request.fullscreen || (settings_.fullscreen && !request.windowed);
        if (!OpenWindow()) {
            opening.screen = {true, SDL_GetError()};
            return opening;
        }
        if (SDL_NumJoysticks() > 0) {
            joystick_ = SDL_JoystickOpen(0);
            if (joystick_)
                SDL_JoystickEventState(SDL_ENABLE);
            else
                opening.joystick = {true, SDL_GetError()};
        }
        return opening;
    }

    void Close() override
    {
        CloseMixer();
        if (joystick_)
            SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_Quit();
        screen_.Adopt(nullptr);
    }

    uint32_t ReadButtons() override
    {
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
        const uint32_t down = tapped | HeldKeys() | HeldPad();
        // Esc held for a second ends the game as closing the window does: a way out of
        // fullscreen that a stray press cannot take, and that draws nothing.
        if (keyDown_[SDLK_ESCAPE] && EscapeStillDown() && SDL_GetTicks() - escapeSince_ >= kEscapeQuitMs)
            quit_ = true;
        return down;
    }
    bool QuitRequested() override { return quit_; }

    void Present(const uint16_t* pixels) override
    {
        ClipPresented();
        screen_.Show(pixels);
        if (screenshotPending_) {
            screenshotPending_ = false;
            SaveScreenshot(pixels);
        }
        // One presentation a main-loop pass: the count so far is the pass number.
        ++presents_;
    }
    uint32_t Ticks() override { return SDL_GetTicks(); }
    void Delay(uint32_t ms) override { SDL_Delay(ms); }

private:
    int DefaultScale() const
    {
        int scale = 1;
        if (desktopW_ > 0 && desktopH_ > 0) {
            // Leave room for window decorations and panels.
            while (scale < 8 && kScreenWidth * (scale + 1) <= desktopW_ * 9 / 10 &&
                   kScreenHeight * (scale + 1) <= desktopH_ * 9 / 10)
                ++scale;
        } else {
            scale = 2;
        }
        return scale;
    }

    // A surface of the given size: the desktop's own depth where we can write it, so SDL
    // need not convert each frame, else a 16-bit one that SDL converts.
    bool SetMode(int w, int h, Uint32 flags)
    {
        const int depth = desktopBpp_ == 32 || desktopBpp_ == 16 ? desktopBpp_ : 16;
        SDL_Surface* surface = SDL_SetVideoMode(w, h, depth, flags);
        if (surface && !screen_.Adopt(surface))
            screen_.Adopt(SDL_SetVideoMode(w, h, 16, flags));
        return screen_.Surface() != nullptr;
    }

    bool OpenWindow()
    {
        screen_.Adopt(nullptr);
        if (fullscreen_) {
            int w = desktopW_, h = desktopH_;
            if (w < kScreenWidth || h < kScreenHeight) {
                w = kScreenWidth;
                h = kScreenHeight;
            }
            if (!SetMode(w, h, SDL_SWSURFACE | SDL_FULLSCREEN)) {
                std::fprintf(stderr, "covert: fullscreen is not available (%s); staying in a window\n",
                             SDL_GetError());
                fullscreen_ = false;
            }
        }
        if (!fullscreen_ && !SetMode(kScreenWidth * scale_, kScreenHeight * scale_, SDL_SWSURFACE))
            return false;
        if (!screen_.Adopt(screen_.Surface())) {
            SDL_SetError("unusable screen pixel format");
            screen_.Adopt(nullptr);
            return false;
        }
        // Largest whole-number scale that fits, centred with black borders.
        screen_.Fit();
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
        for (int n = NextScreenshotNumber(dir), tries = 0; tries < 1000; ++n, ++tries) {
            char name[32];
            std::snprintf(name, sizeof name, "/covert-%04d.png", n);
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
            if (!WriteRgb565Png(path, pixels, kScreenWidth, kScreenHeight)) {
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

    struct KeyBinding {
        SDLKey key;
        int button;
    };
    uint32_t presents_ = 0;
    SdlScreen screen_;
    SDL_Joystick* joystick_ = nullptr;
    bool quit_ = false;
    bool fullscreen_ = false;
    bool screenshotPending_ = false;
    static constexpr uint32_t kEscapeQuitMs = 1000;
    uint32_t escapeSince_ = 0;   // ticks when Esc went down
    int scale_ = 1;
    int desktopW_ = 0, desktopH_ = 0, desktopBpp_ = 0;
    Settings settings_;
    PadState pad_;
    std::vector<KeyBinding> keyBindings_;
    std::vector<uint8_t> keyDown_ = std::vector<uint8_t>(SDLK_LAST, 0);   // by our own key events
};

}  // namespace

Device* NativeDevice()
{
    static DesktopSdl device;
    return &device;
}
