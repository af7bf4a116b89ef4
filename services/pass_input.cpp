// pass_input.cpp -- a pass's buttons and ChannelBusy, from the device or the script.
#include "services/pass_input.h"

#include "device/device.h"
#include "services/automation.h"

uint32_t PollButtons(uint32_t pass)
{
    return ScriptActive() ? ScriptButtons(pass) : Dev()->ReadButtons();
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
