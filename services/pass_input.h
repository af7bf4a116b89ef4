// pass_input.h -- the two inputs of a pass that a replay must reproduce: the buttons at
// its poll and whether channel 0 still played at the end of its presentation. Each comes
// from the device, or from the button script when one is loaded; both are recorded here.
#pragma once
#include <cstdint>

struct PassInput {
    uint32_t buttons = 0;                  // bit n: handheld button n down at the poll
    bool channelBusy = false;              // channel 0 still played after the presentation
    bool channelBusyByClipLength = false;  // what the clip lengths alone say
};

// The buttons down at the poll of `pass`. The device is polled either way, so that it
// still sees the player's ways out during a replay.
uint32_t PollButtons(uint32_t pass);
// ChannelBusy at the end of the presentation of `pass` (and what the clip-length clock
// says), into `input`. Under a button script: the script's value where it gives one,
// else the clip-length clock, so a replay hears what the recorded session heard.
void SampleChannelBusy(uint32_t pass, PassInput& input);
// Into the recording, when one is made.
void RecordPassInput(uint32_t pass, const PassInput& input);
