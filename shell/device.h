// device.h -- the narrow platform interface the shell drives: video, buttons, time, audio.
// Two implementations: the SDL one (window or handheld) and the headless one.
#pragma once
#include <cstdint>
#include <string>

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

Device* Dev();
void SetDevice(Device* device);
// A device that runs every pass at once, plays nothing and keeps time by frames.
Device* HeadlessDevice();
