// world.h -- the world model shared by all gameplay code: grids, actors, bullets,
// pickups, per-type tables and the gameplay globals.
#pragma once
#include <cstdint>

#include "services/names.h"

constexpr int kMapWidth = 2000;   // columns
constexpr int kMapHeight = 120;   // rows
constexpr int kMapCells = kMapWidth * kMapHeight;
constexpr int kNearWidth = 800;
constexpr int kFarWidth = 200;
constexpr int kEntities = 64;
constexpr int kBullets = 32;
constexpr int kPickups = 32;
constexpr int kMessagePoints = 16;

extern uint8_t TileCodeMap[kMapCells];
extern uint8_t ForegroundLayer[kMapCells];
extern uint8_t NearLayer[kNearWidth * kMapHeight];
extern uint8_t FarLayer[kFarWidth * kMapHeight];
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

extern Entity EntityTable[kEntities];   // entry 0 is the agent
extern Bullet BulletTable[kBullets];
extern Pickup PickupTable[kPickups];

struct TypeSpeeds {
    int32_t patrolSpeed;
    int32_t chaseSpeed;
};
extern const uint8_t HitPointsByType[18];
extern const uint8_t ShootsByType[20];
extern const TypeSpeeds SpeedsByType[18];
extern const uint8_t BossEndsLevel[7];

// Level loading.
extern uint8_t LoadedLevel;   // 128 none

// Gameplay scene.
extern uint8_t GameplaySubState;   // 0 play, 1 flash, 2 message reading
extern int32_t CameraX;
extern int32_t CameraTarget;
extern uint8_t LevelCompleteFlag;
extern uint8_t FlashImage;
extern uint8_t FlashCountdown;
extern int32_t MessageTriggerX[kMessagePoints];
extern int32_t MessageTriggerCount;
extern int32_t MessageIndex;
extern uint8_t ResumeMusic;
extern uint8_t MessagePhase;
extern uint16_t MessageCounter;
extern const uint8_t MessageImageTable[42];
extern const uint8_t MessageAltImageTable[42];

// Player control.
extern uint8_t PlayerStance;   // 0 unarmed, 1 crawling, 2 AmmoA, 3 AmmoB
extern uint8_t JumpCount;
extern uint8_t AmmoA;
extern uint8_t AmmoB;

// Enemy behaviour, per entity index; kept across level loads.
extern uint8_t TurnCounter[kEntities];
extern uint8_t PreviousFacing[kEntities];

// True when entity i's body at the 16.16 point (fx, fy) is inside the playable bounds
// and covers no solid cell.
bool BodyIsFree(int32_t fx, int32_t fy, int i);

int32_t Abs32(int32_t v);
int32_t Sign32(int32_t v);

void ResetWorldState();
