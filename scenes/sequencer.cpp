// sequencer.cpp -- the scene table, UpdateScene and EnterScene.
#include "scenes/scenes.h"

const SceneEntry SceneTable[24] = {};

void UpdateScene() {}
void EnterScene(uint8_t id) { (void)id; }
