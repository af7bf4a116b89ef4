// sdl_web.cpp -- the SDL device in a web page: Emscripten's SDL 1.2 and SDL_mixer
// emulation for picture and sound, the page (web/covert-page.js) for keys and gamepads.
//
// Where the emulation differs from SDL 1.2 this device makes up for it:
// - the screen is the page's 32-bit canvas, bytes R, G, B, A whatever depth is asked for,
//   and only SDL_UnlockSurface copies the pixels to it;
// - playing on a channel does not stop what the channel plays, nor does a new music track
//   stop the old one: both are halted first (device/sdl_audio.cpp);
// - the joystick count includes empty gamepad slots and pads appear only after a press, so
//   pads are read afresh at every poll instead of through an SDL joystick opened at start;
// - key names are not known to it and its key codes depend on the browser, so the page
//   matches key events to the bindings of the settings text (kept in the browser's storage);
// - SDL_Quit only prints a line; it is not called.
// The page pauses the game (P, or leaving the page) and resumes it at a key press; while
// paused this device shows the pause screen and runs no pass, as the desktop's does.
// Time is SDL's; a wait yields to the browser (Asyncify) for as long as it was asked.
#ifdef __EMSCRIPTEN__

#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/paused_picture.h"
#include "device/sdl_audio.h"
#include "device/settings.h"

namespace {

// The page's side, in Module.covertWeb (web/covert-page.js); each call does nothing when
// the page did not provide it. The bodies are JavaScript, which clang-format would take for
// C++ and break.
// clang-format off
EM_JS(int, WebKeyKnown, (const char* name), {
    var web = Module['covertWeb'];
    return web && web.keyKnown(UTF8ToString(name)) ? 1 : 0;
});
EM_JS(void, WebKeysBegin, (), {
    var web = Module['covertWeb'];
    if (web) web.keysBegin();
});
EM_JS(void, WebBindKey, (const char* name, int button), {
    var web = Module['covertWeb'];
    if (web) web.bindKey(UTF8ToString(name), button);
});
// Bit n: handheld button n held now, or pressed since the last poll.
EM_JS(int, WebKeyButtons, (), {
    var web = Module['covertWeb'];
    return web ? web.keyButtons() : 0;
});
// The first gamepad, its buttons and axes numbered as on the desktop under Linux (for a pad
// the browser knows the layout of), into the arrays; -1 without a pad, else the counts
// (buttons | axes << 8 | hat present << 16).
EM_JS(int, WebReadPad, (uint8_t* buttons, int maxButtons, int* axes, int maxAxes, uint8_t* hat), {
    var web = Module['covertWeb'];
    var pad = web ? web.readPad() : null;
    if (!pad) return -1;
    var nb = Math.min(pad.buttons.length, maxButtons), na = Math.min(pad.axes.length, maxAxes);
    for (var i = 0; i < nb; ++i) HEAPU8[buttons + i] = pad.buttons[i] ? 1 : 0;
    for (var j = 0; j < na; ++j) HEAP32[(axes >> 2) + j] = pad.axes[j];
    HEAPU8[hat] = pad.hat === null ? 0 : pad.hat;
    return nb | na << 8 | (pad.hat === null ? 0 : 1 << 16);
});
// Waits `ms` milliseconds, yielding to the browser. A timeout set from a timeout's own
// callback, as a loop of them is, waits at least 4 ms; waking through a message instead
// starts each wait afresh, so a 1 ms wait takes about 1 ms.
// (As with emscripten_sleep, the program goes on through callUserCallback, which ends the
// runtime when main has returned.)
EM_JS(void, WebDelay, (unsigned ms), {
    Asyncify.handleSleep(function (wakeUp) {
        setTimeout(function () {
            var channel = new MessageChannel();
            channel.port1.onmessage = function () { callUserCallback(wakeUp); };
            channel.port2.postMessage(0);
        }, ms);
    });
});
// The player paused the game (P, or the page losing focus) and has not yet pressed a key.
EM_JS(int, WebPaused, (), {
    var web = Module['covertWeb'];
    return web && web.paused() ? 1 : 0;
});
EM_JS(void, WebPresented, (unsigned frame), {
    var web = Module['covertWeb'];
    if (web) web.presented(frame);
});
// clang-format on

constexpr int kMaxPadButtons = 32;
constexpr int kMaxPadAxes = 8;

bool KnownKey(const std::string& name)
{
    return WebKeyKnown(name.c_str()) != 0;
}

// Hands the key bindings of `settings` to the page.
void BindKeys(const Settings& settings)
{
    WebKeysBegin();
    for (int b = 0; b < kHandheldButtons; ++b)
        for (const std::string& name : settings.keys[b])
            WebBindKey(name.c_str(), b);
}

class WebSdl final : public SdlAudio {
public:
    WebSdl() : SdlAudio(true) {}

    DeviceOpening Open(const DeviceRequest& request) override
    {
        DeviceOpening opening;
        opening.silentWithoutAudio = true;
        if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
            opening.system = {true, SDL_GetError()};
            return opening;
        }
        settings_ = LoadSettings(SettingsPath(), KnownKey);
        BindKeys(settings_);
        opening.audio = OpenMixer(request);
        // The page hides the pointer over the picture; SDL's own call would ask for a
        // pointer lock. The joystick: the page's gamepads are read at every poll.
        SDL_WM_SetCaption("Covert", "covert");
        screen_ = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 32, SDL_SWSURFACE);
        const SDL_PixelFormat* f = screen_ ? screen_->format : nullptr;
        if (f && (f->BytesPerPixel != 4 || f->Rmask != 0x000000FF || f->Gmask != 0x0000FF00 ||
                  f->Bmask != 0x00FF0000 || screen_->pitch != kScreenWidth * 4)) {
            SDL_SetError("the canvas has an unexpected pixel format");
            screen_ = nullptr;
        }
        if (!screen_)
            opening.screen = {true, SDL_GetError()};
        return opening;
    }
    void Close() override
    {
        CloseMixer();
        screen_ = nullptr;
    }

    uint32_t ReadButtons() override
    {
        if (WebPaused()) {
            // No pass runs while paused: the wait yields to the page until a key.
            PauseSound();
            DrawPausedPicture(lastFrame_.data(), pausedFrame_.data());
            Show(pausedFrame_.data());
            while (WebPaused())
                WebDelay(20);
            ResumeSound();
        }
        uint32_t down = static_cast<uint32_t>(WebKeyButtons());
        uint8_t buttons[kMaxPadButtons];
        int axes[kMaxPadAxes];
        uint8_t hat = 0;
        const int counts = WebReadPad(buttons, kMaxPadButtons, axes, kMaxPadAxes, &hat);
        if (counts >= 0) {
            pad_.buttons.assign(buttons, buttons + (counts & 0xFF));
            pad_.axes.assign(axes, axes + ((counts >> 8) & 0xFF));
            pad_.hats.assign(counts >> 16 ? 1 : 0, hat);
            down |= PadButtons(settings_, pad_);
        }
        return down;
    }

    void Present(const uint16_t* pixels) override
    {
        ClipPresented();
        Show(pixels);
        // Kept for the pause screen, which shows it darkened.
        std::copy(pixels, pixels + lastFrame_.size(), lastFrame_.begin());
        WebPresented(++presents_);
    }
    uint32_t Ticks() override { return SDL_GetTicks(); }
    void Delay(uint32_t ms) override { WebDelay(ms); }

private:
    void Show(const uint16_t* pixels)
    {
        if (!screen_ || SDL_LockSurface(screen_) < 0)
            return;
        uint32_t* out = static_cast<uint32_t*>(screen_->pixels);
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
            const uint32_t p = pixels[i];
            const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            // Each channel widened to 8 bits as the screenshots widen it; bytes R, G, B, A.
            out[i] =
                (r << 3 | r >> 2) | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2) << 16 | 0xFF000000u;
        }
        SDL_UnlockSurface(screen_);
        SDL_Flip(screen_);
    }

    SDL_Surface* screen_ = nullptr;
    std::vector<uint16_t> lastFrame_ = std::vector<uint16_t>(kScreenWidth * kScreenHeight, 0);
    std::vector<uint16_t> pausedFrame_ = std::vector<uint16_t>(kScreenWidth * kScreenHeight, 0);
    uint32_t presents_ = 0;
    Settings settings_;
    PadState pad_;
};

}  // namespace

Device* NativeDevice()
{
    static WebSdl gDevice;
    return &gDevice;
}

// Called by the page: the settings text a fresh install starts with, and the key bindings
// of a settings text handed to the page (the number of lines with problems returned).
extern "C" EMSCRIPTEN_KEEPALIVE const char* covert_default_settings()
{
    static const std::string text = DefaultSettingsText();
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int covert_bind_keys(const char* text)
{
    std::vector<SettingsProblem> problems;
    BindKeys(ParseSettings(text ? text : "", KnownKey, problems));
    return static_cast<int>(problems.size());
}

#endif
