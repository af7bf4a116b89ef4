// enemy.cpp
#include "game/game.h"
#include "game/world.h"

void UpdateEnemyBehaviour(int i) { (void)i; }
