// game.h -- the gameplay operations, called from the gameplay scene and each other.
#pragma once
#include <cstdint>

// Gameplay scene.
void UpdateGameplayScene();
void DrawLevelView();
void StartFlash(uint8_t image, uint8_t frames);

// Level loading.
void LoadLevel();

// Pickups and message reading.
void UpdatePickups();
void UpdateMessageReading();

// Bullets, walls and damage.
void SpawnBullet(int i);
void UpdateBullets();
void DestroyWall(int32_t index);
void DamageActor(int i);
void ResolveStrike(int i);

// Physics, player, enemies.
void UpdatePhysics();
void UpdatePlayerControl();
void UpdateEnemyBehaviour(int i);
