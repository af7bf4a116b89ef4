// state.h -- the program's shared state: loop, presentation, input, audio, scene requests.
// Written by the services and the program; read by every floor above (FrameCounter,
// ButtonCounters, ChannelBusy ...).
#pragma once
#include <cstdint>

#include "services/canvas.h"
#include "services/names.h"

// Main loop.
extern uint8_t RunningFlag;        // loop runs while non-zero
extern uint32_t FrameCounter;      // passes completed, wraps at 2^32

// Presentation.
extern uint8_t Palette[256][3];    // R, G, B; 0-15 base, 16-31 scanline bank
// The two persistence accumulators of each canvas pixel, kept together so one access serves
// both: blue in the low byte, green in the high byte (their values never leave 0..255).
extern uint16_t PersistenceStore[kCanvasBytes];
extern uint16_t OutputBuffer[kCanvasBytes];      // RGB565
extern uint32_t TicksNow;          // milliseconds
extern uint32_t TicksAtLastFrame;
extern uint8_t ChannelBusy;        // channel 0 still playing after the last presentation

// Input, by ButtonSlot (services/names.h).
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

// Scene requests: how every floor asks the sequencer for a scene change (target and
// frame count), which level the gameplay scene plays, and the caption a speech clip
// starts. Owned by the sequencer and the captions; stored here because the frame tick,
// the audio operations and gameplay write them too.
extern uint8_t NextScene;
extern uint8_t TransitionCountdown;  // frames to the pending change; 0 none
extern uint8_t LevelNumber;          // level the gameplay scene plays, 0-6
extern uint16_t CaptionId;
extern uint16_t CaptionCountdown;

// The services' globals back to their start-up values; the scene requests apart, reset
// with the rest of the scene flow.
void ResetServicesState();
void ResetSceneRequests();
