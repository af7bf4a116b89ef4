// sdl_desktop.cpp -- the SDL 1.2 + SDL_mixer 1.2 device of the desktop: a window (or
// fullscreen, letterboxed) showing the picture scaled by a whole number, the keyboard and
// a gamepad as the settings file binds them, ticks, channel 0 and the music. A window the
// player resizes keeps the whole-number scale, centred on black. P, or the window losing
// the keyboard, pauses: no pass runs until a key is pressed.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dirent.h>
#include <dlfcn.h>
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
#include "device/paused_picture.h"
#include "device/stop_signals.h"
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

static_assert(SDL_HAT_UP == kHatBitUp && SDL_HAT_RIGHT == kHatBitRight &&
                  SDL_HAT_DOWN == kHatBitDown && SDL_HAT_LEFT == kHatBitLeft,
              "hat bits as SDL numbers them");

#ifdef COVERT_WINDOW_ICON
// Must come before the first video mode is set.
void SetWindowIcon()
{
    const int w = WindowIconWidth, h = WindowIconHeight;
    SDL_Surface* icon =
        SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
    if (!icon)
        return;
    // One bit a pixel, left to right from the top bit: which pixels the icon covers.
    std::vector<Uint8> mask(static_cast<size_t>((w + 7) / 8) * h, 0);
    SDL_LockSurface(icon);
    for (int y = 0; y < h; ++y) {
        Uint32* row =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(icon->pixels) + y * icon->pitch);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = WindowIconPixels + 4 * (y * w + x);
            row[x] = SDL_MapRGB(icon->format, p[0], p[1], p[2]);
            if (p[3] >= 128)
                mask[static_cast<size_t>(y * ((w + 7) / 8) + x / 8)] |=
                    static_cast<Uint8>(0x80 >> (x % 8));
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

// ALSA's library writes its own lines on standard error whenever it finds no sound card
// (eight of them for a machine without one), before SDL reports the failure that our
// start-up names in one line. SDL loads the library itself when it tries the ALSA driver;
// loading it first gives SDL the same copy, with our handler that says nothing. Without
// the library there is nothing to silence. It stays loaded: SDL holds it as well.
void QuietAlsaLib(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                  const char* /*fmt*/, ...)
{
}

void SilenceAlsaMessages()
{
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa)
        return;
    if (auto setHandler =
            reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(QuietAlsaLib);
}

bool NonEmptyVariable(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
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
            // -noreset: SDL connects more than once, and a server that resets when its first
            // client leaves can refuse the next one.
            opening.system = {
                true,
                "no display (DISPLAY is not set): run covert in a desktop session, under "
                "xvfb-run (xvfb-run -s -noreset covert), or with --headless"};
            return opening;
        }
        // A new window opens in the middle of the screen unless the player says otherwise.
        setenv("SDL_VIDEO_CENTERED", "1", 0);
        // SDL_Init already tries the sound card.
        SilenceAlsaMessages();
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
        settings_ = LoadSettings(SettingsPath(),
                                 [](const std::string& n) { return KeyByName(n) != SDLK_UNKNOWN; });
        BindKeys();

        // A desktop without a sound card plays on in silence; channel 0 is then timed by
        // clip length, as a headless run times it, so message reading still waits.
        opening.audio = OpenMixer(request);
        SDL_ShowCursor(0);
        SDL_WM_SetCaption("Covert", "covert");
        SetWindowIcon();
        scale_ = request.scale > 0     ? request.scale
                 : settings_.scale > 0 ? settings_.scale
                                       : DefaultScale();
        fullscreen_ = request.fullscreen || (settings_.fullscreen && !request.windowed);
        pauseOnFocusLoss_ = !request.buttonsFromScript;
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
            case SDL_QUIT: quit_ = true; break;
            case SDL_KEYDOWN: {
                const SDLKey key = event.key.keysym.sym;
                if (IsFullscreenKey(event.key.keysym)) {
                    // Alt+Enter and F11 are the shell's, not a START press.
                    ToggleFullscreen();
                } else if (key == SDLK_F12) {
                    screenshotPending_ = true;
                } else if (key == SDLK_p &&
                           !(event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_META))) {
                    pauseAsked_ = true;
                } else {
                    if (key == SDLK_ESCAPE && !keyDown_[SDLK_ESCAPE])
                        escapeSince_ = SDL_GetTicks();
                    tapped |= KeyButtons(key);
                    SetKeyDown(key, true);
                }
                break;
            }
            case SDL_KEYUP:
            case SDL_ACTIVEEVENT:
            case SDL_VIDEORESIZE: WindowEvent(event); break;
            case SDL_JOYBUTTONDOWN:
                if (event.jbutton.which == 0)
                    tapped |= PadInputButtons(settings_,
                                              PadInput{PadInput::kButton, event.jbutton.button});
                break;
            case SDL_JOYHATMOTION:
                if (event.jhat.which == 0)
                    tapped |= PadHatButtons(settings_, event.jhat.hat, event.jhat.value);
                break;
            case SDL_JOYAXISMOTION:
                if (event.jaxis.which == 0)
                    tapped |= PadAxisButtons(settings_, event.jaxis.axis, event.jaxis.value);
                break;
            default: break;
            }
        }
        if (!quit_ && (pauseAsked_ || (pauseOnFocusLoss_ && FocusLongLost()))) {
            // The presses that led here were the player's to the shell, not to the game.
            Pause();
            tapped = 0;
        }
        SDL_JoystickUpdate();
        const uint32_t down = tapped | HeldKeys() | HeldPad();
        // Esc held for a second ends the game as closing the window does: a way out of
        // fullscreen that a stray press cannot take, and that draws nothing.
        if (keyDown_[SDLK_ESCAPE] && EscapeStillDown() &&
            SDL_GetTicks() - escapeSince_ >= kEscapeQuitMs)
            quit_ = true;
        return down;
    }
    bool QuitRequested() override { return quit_; }

    void Present(const uint16_t* pixels) override
    {
        ClipPresented();
        screen_.Show(pixels);
        // Kept for the pause screen, which shows it darkened.
        std::memcpy(lastFrame_.data(), pixels, lastFrame_.size() * sizeof lastFrame_[0]);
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

    static bool IsFullscreenKey(const SDL_keysym& k)
    {
        return k.sym == SDLK_F11 ||
               ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT));
    }

    void ToggleFullscreen()
    {
        fullscreen_ = !fullscreen_;
        if (!OpenWindow()) {
            // Nothing left to show the game in: end it as a closed window would.
            std::fprintf(stderr, "covert: cannot open the window again: %s\n", SDL_GetError());
            quit_ = true;
        }
    }

    // The player made the window another size: the picture takes the largest whole
    // number that fits, centred, with black borders. Never smaller than the picture.
    void ResizeWindow(int w, int h)
    {
        if (fullscreen_)
            return;
        windowW_ = std::max(w, kScreenWidth);
        windowH_ = std::max(h, kScreenHeight);
        const SDL_Surface* surface = screen_.Surface();
        if (surface && surface->w == windowW_ && surface->h == windowH_)
            return;
        if (!OpenWindow()) {
            std::fprintf(stderr, "covert: cannot resize the window: %s\n", SDL_GetError());
            quit_ = true;
        }
    }

    // Key releases, focus and size: the same whether the game runs or is paused.
    void WindowEvent(const SDL_Event& event)
    {
        if (event.type == SDL_KEYUP)
            SetKeyDown(event.key.keysym.sym, false);
        else if (event.type == SDL_ACTIVEEVENT)
            NoteFocus(event.active);
        else if (event.type == SDL_VIDEORESIZE)
            ResizeWindow(event.resize.w, event.resize.h);
    }

    // Losing the keyboard pauses the game, once it has stayed lost for a moment: the
    // window being made again (fullscreen and back) can drop it briefly.
    void NoteFocus(const SDL_ActiveEvent& active)
    {
        if (!(active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)))
            return;
        if (active.gain) {
            focusLost_ = false;
            return;
        }
        // Keys released while another window has the keyboard send us nothing.
        keyDown_.assign(keyDown_.size(), 0);
        if (!focusLost_)
            focusLostAt_ = SDL_GetTicks();
        focusLost_ = true;
    }

    bool FocusLongLost() const
    {
        const uint32_t now = SDL_GetTicks();
        return focusLost_ && now - focusLostAt_ >= kFocusPauseMs &&
               now - windowOpenedAt_ >= kFocusPauseMs;
    }

    // The pause: no pass of the game runs until the player presses a key or a pad button
    // (or clicks) with the window focused; channel 0 and the music hold meanwhile. The key that
    // resumes is not a press for the game, nor held for it until pressed again.
    void Pause()
    {
        pauseAsked_ = false;
        PauseSound();
        SDL_WM_SetCaption("Covert (paused)", "covert");
        ShowPaused();
        // A stop signal ends the pause as closing the window does.
        for (bool paused = true; paused && !quit_ && !StopSignal();) {
            SDL_Event event;
            while (paused && !quit_ && SDL_PollEvent(&event)) {
                switch (event.type) {
                case SDL_QUIT: quit_ = true; break;
                case SDL_KEYDOWN:
                    if (IsFullscreenKey(event.key.keysym)) {
                        ToggleFullscreen();
                        ShowPaused();
                    } else if (event.key.keysym.sym < SDLK_NUMLOCK ||
                               event.key.keysym.sym > SDLK_COMPOSE) {
                        // Any key but a modifier alone (Alt of Alt+Tab back to us).
                        paused = false;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN: paused = false; break;
                case SDL_JOYBUTTONDOWN:
                    if (event.jbutton.which == 0) {
                        if (padResumed_.size() <= event.jbutton.button)
                            padResumed_.resize(event.jbutton.button + 1u, 0);
                        padResumed_[event.jbutton.button] = 1;
                        paused = false;
                    }
                    break;
                case SDL_KEYUP:
                case SDL_ACTIVEEVENT:
                case SDL_VIDEORESIZE:
                    WindowEvent(event);
                    if (event.type == SDL_VIDEORESIZE)
                        ShowPaused();
                    break;
                case SDL_VIDEOEXPOSE: ShowPaused(); break;
                default: break;
                }
            }
            if (paused)
                SDL_Delay(10);
        }
        focusLost_ = false;
        SDL_WM_SetCaption("Covert", "covert");
        ResumeSound();
    }

    void ShowPaused()
    {
        DrawPausedPicture(lastFrame_.data(), pausedFrame_.data());
        screen_.Show(pausedFrame_.data());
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
                std::fprintf(stderr,
                             "covert: fullscreen is not available (%s); staying in a window\n",
                             SDL_GetError());
                fullscreen_ = false;
            }
        }
        if (!fullscreen_) {
            if (windowW_ == 0) {
                windowW_ = kScreenWidth * scale_;
                windowH_ = kScreenHeight * scale_;
            }
            if (!SetMode(windowW_, windowH_, SDL_SWSURFACE | SDL_RESIZABLE))
                return false;
        }
        if (!screen_.Adopt(screen_.Surface())) {
            SDL_SetError("unusable screen pixel format");
            screen_.Adopt(nullptr);
            return false;
        }
        // Largest whole-number scale that fits, centred with black borders.
        screen_.Fit();
        SDL_ShowCursor(0);
        windowOpenedAt_ = SDL_GetTicks();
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
        padResumed_.resize(pad_.buttons.size(), 0);
        for (size_t n = 0; n < pad_.buttons.size(); ++n) {
            pad_.buttons[n] = SDL_JoystickGetButton(joystick_, static_cast<int>(n));
            // The button that ended a pause counts for the game only once pressed again.
            if (!pad_.buttons[n])
                padResumed_[n] = 0;
            else if (padResumed_[n])
                pad_.buttons[n] = 0;
        }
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
            std::fprintf(
                stderr,
                "covert: cannot save a screenshot: neither XDG_DATA_HOME nor HOME is set\n");
            return;
        }
        if (!MakeDirectories(dir, error)) {
            std::fprintf(stderr,
                         "covert: cannot save a screenshot: cannot create directory '%s': %s\n",
                         dir.c_str(), error.c_str());
            return;
        }
        // Claim the name first, so an existing picture is never overwritten.
        uint64_t n = NextScreenshotNumber(dir);
        for (int tries = 0; tries < 1000; ++n, ++tries) {
            char name[40];
            std::snprintf(name, sizeof name, "/covert-%04llu.png",
                          static_cast<unsigned long long>(n));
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
                std::fprintf(stderr, "covert: cannot save a screenshot: writing '%s' failed\n",
                             path.c_str());
                return;
            }
            std::printf("Screenshot saved: %s (frame %u)\n", path.c_str(), presents_);
            std::fflush(stdout);
            return;
        }
        std::fprintf(stderr, "covert: cannot save a screenshot: no free name in '%s'\n",
                     dir.c_str());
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
    static constexpr uint32_t kFocusPauseMs = 250;
    bool pauseAsked_ = false;       // P pressed since the last poll
    bool pauseOnFocusLoss_ = true;  // a player is at the keyboard (not a button script)
    bool focusLost_ = false;        // the window has not had the keyboard since focusLostAt_
    uint32_t focusLostAt_ = 0, windowOpenedAt_ = 0;
    int windowW_ = 0, windowH_ = 0;    // the window's size; 0 until it first opens
    std::vector<uint8_t> padResumed_;  // by pad button: it ended a pause and is still down
    std::vector<uint16_t> lastFrame_ = std::vector<uint16_t>(kScreenWidth * kScreenHeight, 0);
    std::vector<uint16_t> pausedFrame_ = std::vector<uint16_t>(kScreenWidth * kScreenHeight, 0);
    uint32_t escapeSince_ = 0;  // ticks when Esc went down
    int scale_ = 1;
    int desktopW_ = 0, desktopH_ = 0, desktopBpp_ = 0;
    Settings settings_;
    PadState pad_;
    std::vector<KeyBinding> keyBindings_;
    std::vector<uint8_t> keyDown_ = std::vector<uint8_t>(SDLK_LAST, 0);  // by our own key events
};

}  // namespace

Device* NativeDevice()
{
    static DesktopSdl gDevice;
    return &gDevice;
}
