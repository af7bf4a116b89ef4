// gameplay.cpp
#include "game/game.h"
#include "game/world.h"

void UpdateGameplayScene() {}
void DrawLevelView() {}
void StartFlash(uint8_t image, uint8_t frames) { (void)image; (void)frames; }
