// game.h -- the gameplay operations, called from the gameplay scene and each other.
#pragma once
#include <cstdint>

// Gameplay scene.
// An actor's picture is sprite frame + kActorSpriteBase of the sprite sheet.
constexpr uint16_t kActorSpriteBase = 192;
// Whether the scene draws an actor whose x less CameraX is `screenX` (canvas pixels):
// from 29 left of the 320-pixel view to 29 right of it.
constexpr bool ActorOnScreen(int32_t screenX)
{
    return screenX > -30 && screenX <= 349;
}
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
