// device.h -- the narrow platform interface the program drives: video, buttons, time,
// audio. Two implementations: the SDL one (window or handheld) and the headless one.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

// The 18 handheld buttons as joystick button numbers.
enum HandheldButton : int {
    kUp, kUpLeft, kLeft, kDownLeft, kDown, kDownRight, kRight, kUpRight,
    kStart, kSelect, kL, kR, kA, kB, kX, kY, kVolUp, kVolDown, kHandheldButtons
};

class Device {
public:
    virtual ~Device() = default;

    // System and video. Init mirrors SDL_Init: negative on failure, with ErrorText set.
    virtual int Init() = 0;
    virtual std::string ErrorText() = 0;
    virtual int OpenAudio(int frequency, uint16_t format, int channels, int chunkSize) = 0;
    virtual void ShowCursor(int toggle) = 0;
    virtual bool SetVideoMode(int width, int height, int bpp) = 0;

    // Buttons: joystick 0 (and, on the desktop, the keyboard) as the 18 handheld buttons.
    virtual int NumJoysticks() = 0;
    virtual bool OpenJoystick() = 0;
    virtual void JoystickUpdate() = 0;
    virtual bool Button(int n) = 0;
    // The user closed the window.
    virtual bool QuitRequested() = 0;

    // Shows one 320x240 RGB565 frame (lock, copy, unlock, flip).
    virtual void Present(const uint16_t* pixels) = 0;
    virtual uint32_t Ticks() = 0;
    virtual void Delay(uint32_t ms) = 0;

    // Audio. Samples and tracks are small handles; -1 means none.
    virtual int LoadSample(const std::string& path) = 0;
    virtual void FreeSample(int sample) = 0;
    virtual void SetPanning(int channel, int left, int right) = 0;
    // Plays once on the channel, stopping what it played; false (and nothing stops) for -1.
    virtual bool PlayChannel(int channel, int sample) = 0;
    virtual bool Playing(int channel) = 0;
    // The channel as a headless run times it, by clip length alone. Recordings note
    // where Playing differs from it, and replays take it where they note nothing.
    virtual bool PlayingByClipLength(int channel) { return Playing(channel); }
    virtual void ChannelVolume(int channel, int volume) = 0;
    virtual int LoadMusic(const std::string& path) = 0;
    virtual void PlayMusic(int music) = 0;     // loops without end, stops the previous track
    virtual void PauseMusic() = 0;
    virtual void FreeMusic(int music) = 0;
    virtual void MusicVolume(int volume) = 0;

    // Shutdown.
    virtual void CloseAudio() = 0;
    virtual void Quit() = 0;
};

// A device that does nothing: no window, no sound, no buttons, a clock that stands still.
// The headless device and test devices build on it.
class NullDevice : public Device {
public:
    int Init() override { return 0; }
    std::string ErrorText() override { return ""; }
    int OpenAudio(int, uint16_t, int, int) override { return 0; }
    void ShowCursor(int) override {}
    bool SetVideoMode(int, int, int) override { return true; }
    int NumJoysticks() override { return 0; }
    bool OpenJoystick() override { return false; }
    void JoystickUpdate() override {}
    bool Button(int) override { return false; }
    bool QuitRequested() override { return false; }
    void Present(const uint16_t*) override {}
    uint32_t Ticks() override { return 0; }
    void Delay(uint32_t) override {}
    int LoadSample(const std::string&) override { return -1; }
    void FreeSample(int) override {}
    void SetPanning(int, int, int) override {}
    bool PlayChannel(int, int) override { return false; }
    bool Playing(int) override { return false; }
    void ChannelVolume(int, int) override {}
    int LoadMusic(const std::string&) override { return -1; }
    void PlayMusic(int) override {}
    void PauseMusic() override {}
    void FreeMusic(int) override {}
    void MusicVolume(int) override {}
    void CloseAudio() override {}
    void Quit() override {}
};

Device* Dev();
void SetDevice(Device* device);
// A device that runs every pass at once, plays nothing and keeps time by frames.
Device* HeadlessDevice();

// What the command line asks of the window (desktop builds; the handheld ignores it).
struct WindowRequest {
    int scale = 0;             // 1-8; 0: the settings file's, else the largest that fits
    bool fullscreen = false;
    bool windowed = false;     // overrides fullscreen in the settings file
};
// The SDL 1.2 device: a window on the desktop, the screen on the handheld.
Device* SdlDevice(const WindowRequest& request);

// What the handheld's own device opens: its files, unless a test gives fixtures.
struct HandheldRequest {
    const char* screen = "/dev/fb0";          // frame buffer, 320x240 RGB565
    const char* sound = "/dev/dsp";           // OSS sound card
    const char* soundMixer = "/dev/mixer";    // its mixer
    const char* buttons = "/dev/GPIO";        // the button device
    const char* memory = "/dev/mem";          // physical memory, for the button registers
    off_t registerPage = static_cast<off_t>(0xC0000000u);
    // The button registers may be read: the recognised handheld, started plain. Else
    // the buttons come from the button device.
    bool registers = false;
};
// The handheld device, without SDL: frame buffer, OSS sound through its own mixer fed
// from the main loop, the buttons, gettimeofday and nanosleep. The caller owns it.
Device* NewHandheldDevice(const HandheldRequest& request);
