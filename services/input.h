// input.h -- button polling: counters, direction, volume keys.
#pragma once
#include <cstdint>

void PollInput();
