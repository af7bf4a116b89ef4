// world.cpp -- world model storage, the constant per-type tables and the body probe.
#include "game/world.h"

#include <cstring>

// Word-aligned: the level loader writes them four cells at a time.
alignas(4) uint8_t TileCodeMap[kMapCells];
alignas(4) uint8_t ForegroundLayer[kMapCells];
alignas(4) uint8_t NearLayer[kNearWidth * kMapHeight];
alignas(4) uint8_t FarLayer[kFarWidth * kMapHeight];
const uint8_t SolidByCode[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};

Entity EntityTable[kEntities];
Bullet BulletTable[kBullets];
Pickup PickupTable[kPickups];

const uint8_t HitPointsByType[18] = {5, 5, 5, 5, 2, 2, 1, 50, 1, 10, 2, 5, 2, 0, 0, 20, 0, 0};
const uint8_t ShootsByType[20] = {0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const TypeSpeeds SpeedsByType[18] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {4, -12}, {4, 12}, {5, 12}, {2, 15}, {3, 12},
    {4, 10}, {4, 12}, {1, 18}, {4, 15}, {10, 10}, {10, 10}, {1, 10}, {10, 10}, {10, 10},
};
const uint8_t BossEndsLevel[7] = {0, 0, 1, 1, 0, 1, 0};

uint8_t LoadedLevel = kNoLevel;

uint8_t GameplaySubState = kGameplayPlay;
int32_t CameraX = 0;
int32_t CameraTarget = 0;
uint8_t LevelCompleteFlag = 0;
uint8_t FlashImage = 0;
uint8_t FlashCountdown = 0;
int32_t MessageTriggerX[kMessagePoints];
int32_t MessageTriggerCount = 0;
int32_t MessageIndex = 0;
uint8_t ResumeMusic = 0;
uint8_t MessagePhase = 0;
uint16_t MessageCounter = 0;

// Indexed by level * 6 + message.
const uint8_t MessageImageTable[42] = {
    14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14,
    14, 16, 16, 16, 16, 16,
    14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14,
};
const uint8_t MessageAltImageTable[42] = {
    0, 0, 0, 0, 0, 0,
    0, 0, 11, 5, 0, 0,
    0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,
};

uint8_t PlayerStance = 0;
uint8_t JumpCount = 2;
uint8_t AmmoA = 0;
uint8_t AmmoB = 0;

uint8_t TurnCounter[kEntities];
uint8_t PreviousFacing[kEntities];

bool BodyIsFree(int32_t fx, int32_t fy, int i)
{
    const int32_t c = (fx >> 16) / 2;
    const int32_t r = fy >> 16;
    if (c < 9 || c > 1989 || r < 17 || r > 119)
        return false;
    const uint32_t h = static_cast<uint32_t>(EntityTable[i].bodyHeight);
    if (h == 0)
        return true;
    // A height above the probe's reach would leave the map: count it as blocked.
    if (h > static_cast<uint32_t>(r))
        return false;
    for (int32_t row = r - static_cast<int32_t>(h); row < r; ++row) {
        const uint8_t* cell = &TileCodeMap[row * kMapWidth + c - 2];
        if (SolidByCode[cell[0] & 15] | SolidByCode[cell[1] & 15] | SolidByCode[cell[2] & 15] |
            SolidByCode[cell[3] & 15])
            return false;
    }
    return true;
}

int32_t Abs32(int32_t v)
{
    // Through unsigned, so the most negative value wraps instead of overflowing.
    const uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int32_t>(v < 0 ? 0u - u : u);
}

int32_t Sign32(int32_t v)
{
    return (v > 0) - (v < 0);
}

void ResetWorldState()
{
    std::memset(TileCodeMap, 0, sizeof TileCodeMap);
    std::memset(ForegroundLayer, 0, sizeof ForegroundLayer);
    std::memset(NearLayer, 0, sizeof NearLayer);
    std::memset(FarLayer, 0, sizeof FarLayer);
    std::memset(EntityTable, 0, sizeof EntityTable);
    std::memset(BulletTable, 0, sizeof BulletTable);
    std::memset(PickupTable, 0, sizeof PickupTable);
    LoadedLevel = kNoLevel;
    GameplaySubState = kGameplayPlay;
    CameraX = 0;
    CameraTarget = 0;
    LevelCompleteFlag = 0;
    FlashImage = 0;
    FlashCountdown = 0;
    std::memset(MessageTriggerX, 0, sizeof MessageTriggerX);
    MessageTriggerCount = 0;
    MessageIndex = 0;
    ResumeMusic = 0;
    MessagePhase = 0;
    MessageCounter = 0;
    PlayerStance = 0;
    JumpCount = 2;
    AmmoA = 0;
    AmmoB = 0;
    std::memset(TurnCounter, 0, sizeof TurnCounter);
    std::memset(PreviousFacing, 0, sizeof PreviousFacing);
}
