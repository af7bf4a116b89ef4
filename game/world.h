// world.h -- the world model shared by all gameplay code: grids, actors, bullets,
// pickups, per-type tables and the gameplay globals.
#pragma once
#include <cstdint>

#include "services/names.h"

constexpr int kMapWidth = 2000;  // columns
constexpr int kMapHeight = 120;  // rows
constexpr int kMapCells = kMapWidth * kMapHeight;
constexpr int kNearWidth = 800;
constexpr int kFarWidth = 200;
constexpr int kEntities = 64;
constexpr int kBullets = 32;
constexpr int kPickups = 32;
constexpr int kMessagePoints = 16;

extern const uint8_t SolidByCode[16];

// Positions: x in canvas pixels (two per column), y in rows; fixed* and vel* are 16.16.
struct Entity {
    int32_t active;
    int32_t frame;
    int32_t x;
    int32_t y;
    int32_t fixedX;
    int32_t fixedY;
    int32_t velX;
    int32_t velY;
    int32_t hitPoints;
    int32_t alertTimer;
    int32_t facing;
    int32_t spriteBase;
    int32_t bodyHeight;
    int32_t attackTimer;
    int32_t type;
    int32_t hurtTimer;
};

struct Bullet {
    int32_t age;
    int32_t direction;
    int32_t x;
    int32_t y;
    int32_t owner;
};

struct Pickup {
    int32_t kind;
    int32_t x;
    int32_t y;
    int32_t collectTimer;
};

struct TypeSpeeds {
    int32_t patrolSpeed;
    int32_t chaseSpeed;
};
extern const uint8_t HitPointsByType[18];
extern const uint8_t ShootsByType[20];
extern const TypeSpeeds SpeedsByType[18];
extern const uint8_t BossEndsLevel[7];

// The grids of one level, filled whole from its file by every level load.
struct LevelMap {
    // Word-aligned: the level loader writes them four cells at a time.
    alignas(4) uint8_t TileCodeMap[kMapCells] = {};
    alignas(4) uint8_t ForegroundLayer[kMapCells] = {};
    alignas(4) uint8_t NearLayer[kNearWidth * kMapHeight] = {};
    alignas(4) uint8_t FarLayer[kFarWidth * kMapHeight] = {};
};

// The rest of the world of one level: a level load starts it afresh.
struct LevelWorld {
    Entity EntityTable[kEntities] = {};  // entry 0 is the agent
    Bullet BulletTable[kBullets] = {};
    Pickup PickupTable[kPickups] = {};
    // Gameplay scene.
    uint8_t GameplaySubState = kGameplayPlay;
    int32_t CameraX = 0;
    int32_t CameraTarget = 0;
    uint8_t LevelCompleteFlag = 0;
    int32_t MessageTriggerX[kMessagePoints] = {};
    int32_t MessageTriggerCount = 0;
    int32_t MessageIndex = 0;
    // Player control.
    uint8_t PlayerStance = 0;  // 0 unarmed, 1 crawling, 2 AmmoA, 3 AmmoB
    uint8_t AmmoA = 0;
    uint8_t AmmoB = 0;
};

// What lives across level loads, from start-up on: which level the world holds, the
// agent's jumps, the enemies' turn memory by entity index, and the flash and message
// reading, each set before use when its sub-state is entered.
struct LevelSurvivors {
    uint8_t LoadedLevel = kNoLevel;
    uint8_t JumpCount = 2;
    uint8_t TurnCounter[kEntities] = {};
    uint8_t PreviousFacing[kEntities] = {};
    uint8_t FlashImage = 0;
    uint8_t FlashCountdown = 0;
    uint8_t ResumeMusic = 0;
    uint8_t MessagePhase = 0;
    uint16_t MessageCounter = 0;
};

extern LevelMap gMap;
extern LevelWorld gWorld;
extern LevelSurvivors gSurvivors;

extern const uint8_t MessageImageTable[42];
extern const uint8_t MessageAltImageTable[42];

// True when entity i's body at the 16.16 point (fx, fy) is inside the playable bounds
// and covers no solid cell.
bool BodyIsFree(int32_t fx, int32_t fy, int i);

int32_t Abs32(int32_t v);
int32_t Sign32(int32_t v);

// All three back to their start-up values.
void ResetWorldState();
