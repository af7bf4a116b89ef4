// handheld_device.h -- the handheld's own device, without SDL: the frame buffer, OSS sound
// through the mixer of soft_mixer.h fed from the main loop, the buttons of
// handheld_buttons.h, gettimeofday and nanosleep. Started by the handheld's menu on the
// recognised handheld, it also takes the handheld's own steps (handheld_steps.h) and
// reads the button registers.
#pragma once
#include "device/device.h"
#include "device/handheld_steps.h"

// The files it opens: the handheld's own, unless a test gives fixtures.
struct HandheldFiles {
    const char* screen = "/dev/fb0";        // frame buffer, 320x240 RGB565
    const char* sound = "/dev/dsp";         // OSS sound card
    const char* soundMixer = "/dev/mixer";  // its mixer
    const char* buttons = "/dev/GPIO";      // the button device
    // What recognises the handheld, its physical memory (the button registers and the
    // memory timings) and its menu program.
    const HandheldPaths* handheld = &kHandheldPaths;
};
// A device of its own for each call; the caller owns it.
Device* NewHandheldDevice(const HandheldFiles& files);
