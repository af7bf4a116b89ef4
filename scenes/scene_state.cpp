// scene_state.cpp -- storage of the scene-flow globals and their start-up values.
#include "scenes/scenes.h"

uint8_t CurrentScene = 0;
uint32_t SceneTimer = 0;
uint8_t MenuSelection = 0;
uint16_t MenuIdleCounter = 0;
uint8_t BriefingPage = 0;

void ResetSceneState()
{
    ResetSceneRequests();
    CurrentScene = 0;
    SceneTimer = 0;
    MenuSelection = 0;
    MenuIdleCounter = 0;
    BriefingPage = 0;
}
