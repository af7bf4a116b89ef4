// state.h -- the program's shared state, grouped by lifetime: the main loop and the
// presentation, the input, and the scene flow with its requests. Written by the services
// and the program; read by every floor above (FrameCounter, ButtonCounters, ChannelBusy
// ...). A name that starts with g is a global.
#pragma once
#include <cstdint>

#include "services/canvas.h"
#include "services/names.h"

// The main loop and the presentation's pacing, for the whole run.
struct LoopState {
    uint8_t RunningFlag = 1;    // loop runs while non-zero
    uint32_t FrameCounter = 0;  // passes completed, wraps at 2^32
    uint32_t TicksNow = 0;      // milliseconds
    uint32_t TicksAtLastFrame = 0;
    uint8_t ChannelBusy = 0;  // channel 0 still playing after the last presentation
};

// The presentation's picture, for the whole run. All zero at start (so it costs the
// program file nothing).
struct ScreenState {
    uint8_t Palette[256][3] = {};  // R, G, B; 0-15 base, 16-31 scanline bank
    // The two persistence accumulators of each canvas pixel, kept together so one access
    // serves both: blue in the low byte, green in the high byte (their values never leave
    // 0..255).
    alignas(64) uint16_t PersistenceStore[kCanvasBytes] = {};
    alignas(64) uint16_t OutputBuffer[kCanvasBytes] = {};  // RGB565
};

// The buttons as the rules read them, by ButtonSlot (services/names.h), and the volume
// keys; for the whole run.
struct InputState {
    uint16_t RawButtons[kButtonSlots] = {};
    uint16_t ButtonCounters[kButtonSlots] = {};  // 0 released, 1 first poll, 2 held
    uint16_t AnyButton = 0;                      // largest counted counter
    uint8_t DirectionCode = 0xff;                // 0-7 clockwise from up, 0xff none
    uint8_t PreviousDirection = 0xff;
    uint8_t DirectionEdge = 0;  // 2 unchanged, 1 new direction, 0 released
    uint8_t Volume = 100;       // 0..127
    uint8_t VolumeBarCountdown = 0;
};
constexpr uint8_t VolumeStep = 5;

// The scene flow: the sequencer's place, the front-end screens' own values, and the
// requests by which every floor asks for a scene change (target and frame count), which
// level the gameplay scene plays, and the caption a speech clip starts. Owned by the
// sequencer and the captions; stored here because the frame tick, the audio operations
// and gameplay write the requests too.
struct SceneFlow {
    uint8_t CurrentScene = kSceneFirstSplash;
    uint32_t SceneTimer = 0;  // frames since the scene was entered
    uint8_t NextScene = 0;
    uint8_t TransitionCountdown = 0;  // frames to the pending change; 0 none
    uint8_t LevelNumber = 0;          // level the gameplay scene plays, 0-6
    uint16_t CaptionId = 0;
    uint16_t CaptionCountdown = 0;
    uint8_t MenuSelection = 0;
    uint16_t MenuIdleCounter = 0;
    uint8_t BriefingPage = 0;
};

extern LoopState gLoop;
extern ScreenState gScreen;
extern InputState gInput;
extern SceneFlow gScene;

// Start-up values, each struct as one fresh value: the loop, the screen, the input and the
// sound; the scene flow on its own.
void ResetServicesState();
void ResetSceneState();
