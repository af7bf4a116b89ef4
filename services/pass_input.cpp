// pass_input.cpp -- a pass's buttons and ChannelBusy, from the device or the script.
#include "services/pass_input.h"

#include "device/device.h"
#include "services/automation.h"

uint32_t PollButtons(uint32_t pass)
{
    // The device is polled under a script too: its buttons are not the game's then (the
    // replay stays the script's), but the ways out it reads (a closed window, Esc held,
    // a quit) and the window's own keys (fullscreen, screenshot) keep working.
    const uint32_t fromDevice = Dev()->ReadButtons();
    return ScriptActive() ? ScriptButtons(pass) : fromDevice;
}

void SampleChannelBusy(uint32_t pass, PassInput& input)
{
    input.channelBusyByClipLength = Dev()->SoundPlayingByClipLength();
    input.channelBusy = ScriptActive() ? ScriptChannelBusy(pass, input.channelBusyByClipLength)
                                       : Dev()->SoundPlaying();
}

void RecordPassInput(uint32_t pass, const PassInput& input)
{
    RecordPass(pass, input.buttons, input.channelBusy, input.channelBusyByClipLength);
}
