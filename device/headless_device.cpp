// headless_device.cpp -- the device without screen, sound card or waiting.
#include "device/headless_device.h"

#include "base/renew.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

void Headless::Present(const uint16_t*)
{
    clip_.Presented();
#ifdef __EMSCRIPTEN__
    // In a web page nothing else happens until the program yields: let the page draw and
    // take events every tenth of a second. The virtual clock does not see it.
    if (emscripten_get_now() - lastYield_ >= 100.0) {
        emscripten_sleep(0);
        lastYield_ = emscripten_get_now();
    }
#endif
}

int Headless::LoadSound(const std::string& path)
{
    WavFacts facts;
    return CheckWavFile(path, facts) ? sounds_.Add(WavPasses(facts)) : -1;
}

bool Headless::PlaySound(int sound)
{
    const uint64_t* passes = sounds_.Find(sound);
    if (!passes)
        return false;
    clip_.Start(*passes);
    return true;
}

namespace {
Headless gHeadless;
Device* gDevice = nullptr;  // the one SetDevice installed
}  // namespace

Device* HeadlessDevice()
{
    return &gHeadless;
}

void ResetHeadlessDevice()
{
    Renew(gHeadless);
}

Device* Dev()
{
    return gDevice ? gDevice : &gHeadless;
}

void SetDevice(Device* device)
{
    gDevice = device;
}
