// headless_device.h -- the device without screen, sound card or waiting. Time is a virtual
// millisecond clock moved only by Delay; a sound counts as playing for as many
// presentations as its length covers at 40 ms each, so runs replay identically. Tools
// derive from it to press buttons of their own choosing.
#pragma once
#include "device/device.h"
#include "device/sound_file.h"

class Headless : public NullDevice {
public:
    void Present(const uint16_t* pixels) override;
    uint32_t Ticks() override { return clock_; }
    void Delay(uint32_t ms) override { clock_ += ms; }
    int LoadSound(const std::string& path) override;
    void FreeSound(int sound) override { sounds_.Remove(sound); }
    bool PlaySound(int sound) override;
    bool SoundPlaying() override { return clip_.Playing(); }
    int LoadMusic(const std::string& path) override { return CheckOggFile(path) ? 0 : -1; }

private:
    uint32_t clock_ = 0;
    ClipClock clip_;
    HandleTable<uint64_t, kSampleHandles> sounds_;
    double lastYield_ = 0;  // ms on the page's clock (web builds)
};

// The one headless device of the program (--headless, and the default of Dev()).
Device* HeadlessDevice();
// Its clock at 0, no sound loaded or playing.
void ResetHeadlessDevice();
