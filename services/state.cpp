// state.cpp -- storage of the shared globals and their start-up values.
#include "services/state.h"

#include <cstring>

#include "services/audio.h"

// Holds the globals through which input, presentation and scene flow exchange data, and the two
// functions that restore them. Start-up values are written both here and in the resets, so a
// changed default must be changed in both places.
uint8_t RunningFlag = 1;
uint32_t FrameCounter = 0;

uint8_t Palette[256][3];
alignas(64) uint16_t PersistenceStore[kCanvasBytes];
alignas(64) uint16_t OutputBuffer[kCanvasBytes];
uint32_t TicksNow = 0;
uint32_t TicksAtLastFrame = 0;
uint8_t ChannelBusy = 0;

uint16_t RawButtons[kButtonSlots];
uint16_t ButtonCounters[kButtonSlots];
uint16_t AnyButton = 0;
uint8_t DirectionCode = 0xff;
// Starts equal to DirectionCode, so a first poll with no direction held reports unchanged rather
// than a release.
uint8_t PreviousDirection = 0xff;
uint8_t DirectionEdge = 0;
uint8_t Volume = 100;
const uint8_t VolumeStep = 5;
uint8_t VolumeBarCountdown = 0;

uint8_t CurrentMusic = 128;

uint8_t NextScene = 0;
uint8_t TransitionCountdown = 0;
uint8_t LevelNumber = 0;
uint16_t CaptionId = 0;
uint16_t CaptionCountdown = 0;

void ResetServicesState()
{
    RunningFlag = 1;
    FrameCounter = 0;
    // Leaves the palette black, so BuildPalette has to run again before the next conversion.
    std::memset(Palette, 0, sizeof Palette);
    std::memset(PersistenceStore, 0, sizeof PersistenceStore);
    std::memset(OutputBuffer, 0, sizeof OutputBuffer);
    // Equal tick values make the next PresentFrame read the clock at least once.
    TicksNow = 0;
    TicksAtLastFrame = 0;
    ChannelBusy = 0;
    std::memset(RawButtons, 0, sizeof RawButtons);
    std::memset(ButtonCounters, 0, sizeof ButtonCounters);
    AnyButton = 0;
    DirectionCode = 0xff;
    PreviousDirection = 0xff;
    DirectionEdge = 0;
    Volume = 100;
    VolumeBarCountdown = 0;
    CurrentMusic = 128;
    ResetAudioState();
}

void ResetSceneRequests()
{
    NextScene = 0;
    TransitionCountdown = 0;
    LevelNumber = 0;
    CaptionId = 0;
    CaptionCountdown = 0;
}
