// bullets.cpp
#include "game/game.h"
#include "game/world.h"

void SpawnBullet(int i) { (void)i; }
void UpdateBullets() {}
void DestroyWall(int32_t index) { (void)index; }
void DamageActor(int i) { (void)i; }
void ResolveStrike(int i) { (void)i; }
