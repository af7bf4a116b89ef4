// sdl_handheld.cpp -- the SDL 1.2 + SDL_mixer 1.2 device of the handheld: its screen 1:1,
// its joystick's buttons 0-17 as the 18 buttons, ticks, channel 0 and the music. Started
// by its menu, it also takes the handheld's own two steps (device/handheld_steps.h).
#include <SDL.h>

#include "device/device.h"
#include "device/handheld_steps.h"
#include "device/sdl_audio.h"
#include "device/sdl_screen.h"

namespace {

class HandheldSdl final : public SdlAudio {
public:
    HandheldSdl() : SdlAudio(false) {}

    DeviceOpening Open(const DeviceRequest& request) override
    {
        // Physical memory and the launcher belong to the handheld alone: anywhere else (a
        // PC running this build under qemu-arm as root, say) these writes could hit
        // whatever sits at that address.
        handheldSteps_ = HandheldStepsAllowed(request.startedByMenu, kHandheldPaths);
        if (handheldSteps_)
            ApplyMemoryTimings(kHandheldPaths);
        DeviceOpening opening;
        if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
            opening.system = {true, SDL_GetError()};
            return opening;
        }
        opening.audio = OpenMixer(request);
        if (opening.audio)
            return opening;
        SDL_ShowCursor(0);
        if (!screen_.Adopt(SDL_SetVideoMode(kScreenWidth, kScreenHeight, 16, SDL_HWSURFACE)) && !screen_.Surface()) {
            opening.screen = {true, SDL_GetError()};
            return opening;
        }
        if (SDL_NumJoysticks() > 0) {
            joystick_ = SDL_JoystickOpen(0);
            if (!joystick_)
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
        if (handheldSteps_)
            HandOverToLauncher(kHandheldPaths);
    }

    uint32_t ReadButtons() override
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                quit_ = true;
        SDL_JoystickUpdate();
        uint32_t down = 0;
        if (joystick_)
            for (int n = 0; n < kHandheldButtons && n < SDL_JoystickNumButtons(joystick_); ++n)
                if (SDL_JoystickGetButton(joystick_, n))
                    down |= 1u << n;
        return down;
    }
    bool QuitRequested() override { return quit_; }

    void Present(const uint16_t* pixels) override
    {
        ClipPresented();
        screen_.Show(pixels);
    }
    uint32_t Ticks() override { return SDL_GetTicks(); }
    void Delay(uint32_t ms) override { SDL_Delay(ms); }

private:
    bool handheldSteps_ = false;   // decided at open, before the exit handler can run
    SdlScreen screen_;
    SDL_Joystick* joystick_ = nullptr;
    bool quit_ = false;
};

}  // namespace

Device* NativeDevice()
{
    static HandheldSdl device;
    return &device;
}
