// null_device.h -- a device that does nothing, for in-process tests: derive from it and
// override only what the test watches or controls.
#pragma once
#include "shell/device.h"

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

#include <cstdlib>
#include <vector>

// Plays nothing; remembers the effect number of every channel-0 start. Effect n's
// sample handle is n; any other sample gets a handle that is not recorded.
class EffectRecorder : public NullDevice {
public:
    std::vector<int> effects;

    int LoadSample(const std::string& path) override
    {
        const std::size_t slash = path.find_last_of('/');
        const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.size() > 1 && name[0] == 's')
            return std::atoi(name.c_str() + 1);
        return 1000;
    }
    bool PlayChannel(int, int sample) override
    {
        if (sample < 1000)
            effects.push_back(sample);
        return true;
    }
};
