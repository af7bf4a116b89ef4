// input.h -- the poll's conversion of the buttons into what the rules read: counters,
// direction, the volume keys.
#pragma once
#include <cstdint>

// `down`: the buttons down at this poll, bit n handheld button n (device/device.h).
void PollInput(uint32_t down);
