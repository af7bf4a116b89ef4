// state.cpp -- storage of the shared state, and its start-up values.
#include "services/state.h"

#include "base/renew.h"
#include "services/audio.h"

LoopState gLoop;
ScreenState gScreen;
InputState gInput;
SceneFlow gScene;

void ResetServicesState()
{
    Renew(gLoop);
    Renew(gScreen);
    Renew(gInput);
    Renew(gSound);
}

void ResetSceneState()
{
    Renew(gScene);
}
