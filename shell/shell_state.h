// shell_state.h -- the platform shell's global state: loop, presentation, input, audio.
// Owned by shell/; read by every subsystem (FrameCounter, ButtonCounters, ChannelBusy ...).
#pragma once
#include <cstdint>

#include "gfx/canvas.h"

// Main loop.
extern uint8_t RunningFlag;        // loop runs while non-zero
extern uint32_t FrameCounter;      // passes completed, wraps at 2^32

// Presentation.
extern uint8_t Palette[256][3];    // R, G, B; 0-15 base, 16-31 scanline bank
// Persistence accumulators per canvas pixel. Their values never leave 0..255, so they are
// kept in bytes: half the memory traffic of the conversion.
extern uint8_t PersistenceBlue[kCanvasBytes];
extern uint8_t PersistenceGreen[kCanvasBytes];
extern uint16_t OutputBuffer[kCanvasBytes];      // RGB565
extern uint32_t TicksNow;          // milliseconds
extern uint32_t TicksAtLastFrame;
extern uint8_t ChannelBusy;        // channel 0 still playing after the last presentation

// Input. Slots: 0 A, 1 X, 2 B, 3 Y, 4 L, 5 R, 6 volume down, 7 volume up, 8 START, 9 SELECT.
constexpr int kButtonSlots = 10;
extern uint16_t RawButtons[kButtonSlots];
extern uint16_t ButtonCounters[kButtonSlots];   // 0 released, 1 first poll, 2 held
extern uint16_t AnyButton;                      // largest counted counter
extern uint8_t DirectionCode;      // 0-7 clockwise from up, 0xff none
extern uint8_t PreviousDirection;
extern uint8_t DirectionEdge;      // 2 unchanged, 1 new direction, 0 released
extern uint8_t Volume;             // 0..127
extern const uint8_t VolumeStep;
extern uint8_t VolumeBarCountdown;

// Audio.
extern uint8_t CurrentMusic;       // last id given to StartMusic; 128 paused or none

void ResetShellState();
// Every subsystem's globals back to their start-up values (for in-process tests).
void ResetProgramState();
