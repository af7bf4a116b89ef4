// random.h -- the constant table of random bytes and its one wrapping cursor.
// Every random draw of the game goes through RandomBits, in frame order.
#pragma once
#include <cstdint>

extern const uint8_t RandomTable[1024];
extern uint16_t gRandomCursor;  // RandomCursor: 0..1023

// The next table byte's low n bits (n = 1..8).
uint8_t RandomBits(int n);

void ResetRandomState();
