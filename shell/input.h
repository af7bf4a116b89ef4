// input.h -- button polling: counters, direction, volume keys.
#pragma once
#include <cstdint>

// The 18 handheld buttons as joystick button numbers.
enum HandheldButton : int {
    kUp, kUpLeft, kLeft, kDownLeft, kDown, kDownRight, kRight, kUpRight,
    kStart, kSelect, kL, kR, kA, kB, kX, kY, kVolUp, kVolDown, kHandheldButtons
};

void PollInput();
