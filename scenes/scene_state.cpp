// scene_state.cpp -- storage of the scene-flow globals and their start-up values.
#include "scenes/scenes.h"

uint8_t CurrentScene = 0;
uint8_t NextScene = 0;
uint32_t SceneTimer = 0;
uint8_t TransitionCountdown = 0;
uint8_t LevelNumber = 0;
uint8_t MenuSelection = 0;
uint16_t MenuIdleCounter = 0;
uint8_t BriefingPage = 0;
uint16_t CaptionId = 0;
uint16_t CaptionCountdown = 0;

void ResetSceneState()
{
    CurrentScene = 0;
    NextScene = 0;
    SceneTimer = 0;
    TransitionCountdown = 0;
    LevelNumber = 0;
    MenuSelection = 0;
    MenuIdleCounter = 0;
    BriefingPage = 0;
    CaptionId = 0;
    CaptionCountdown = 0;
}
