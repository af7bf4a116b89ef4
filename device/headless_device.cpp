// headless_device.cpp -- the device without window, sound card or waiting. Time is a
// virtual millisecond clock moved only by Delay; a sample counts as playing for as many
// presentations as its length covers at 40 ms each, so runs replay identically.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "device/device.h"
#include "device/sound_file.h"

namespace {

class Headless final : public NullDevice {
public:
    void Present(const uint16_t*) override
    {
        clip_.Presented();
#ifdef __EMSCRIPTEN__
        // In a web page nothing else happens until the program yields: let the page draw
        // and take events every tenth of a second. The virtual clock does not see it.
        if (emscripten_get_now() - lastYield_ >= 100.0) {
            emscripten_sleep(0);
            lastYield_ = emscripten_get_now();
        }
#endif
    }
    uint32_t Ticks() override { return clock_; }
    void Delay(uint32_t ms) override { clock_ += ms; }

    int LoadSample(const std::string& path) override
    {
        WavFacts facts;
        return CheckWavFile(path, facts) ? samples_.Add(WavPasses(facts)) : -1;
    }
    void FreeSample(int sample) override { samples_.Remove(sample); }
    bool PlayChannel(int channel, int sample) override
    {
        const uint64_t* passes = samples_.Find(sample);
        if (channel != 0 || !passes)
            return false;
        clip_.Start(*passes);
        return true;
    }
    bool Playing(int channel) override { return channel == 0 && clip_.Playing(); }
    int LoadMusic(const std::string& path) override { return CheckOggFile(path) ? 0 : -1; }

private:
    uint32_t clock_ = 0;
    ClipClock clip_;
    HandleTable<uint64_t, kSampleHandles> samples_;
#ifdef __EMSCRIPTEN__
    double lastYield_ = 0;   // ms, the page's clock
#endif
};

Device* current = nullptr;

}  // namespace

Device* HeadlessDevice()
{
    static Headless device;
    return &device;
}

Device* Dev()
{
    return current ? current : HeadlessDevice();
}

void SetDevice(Device* device)
{
    current = device;
}
