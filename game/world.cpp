// world.cpp -- world model storage, the constant per-type tables and the body probe.
#include "game/world.h"

#include "base/renew.h"

LevelMap gMap;
LevelWorld gWorld;
LevelSurvivors gSurvivors;

const uint8_t SolidByCode[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};

const uint8_t HitPointsByType[18] = {5, 5, 5, 5, 2, 2, 1, 50, 1, 10, 2, 5, 2, 0, 0, 20, 0, 0};
const uint8_t ShootsByType[20] = {0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const TypeSpeeds SpeedsByType[18] = {
    {0, 0},  {0, 0},  {0, 0},  {0, 0},  {4, -12}, {4, 12},  {5, 12}, {2, 15},  {3, 12},
    {4, 10}, {4, 12}, {1, 18}, {4, 15}, {10, 10}, {10, 10}, {1, 10}, {10, 10}, {10, 10},
};
const uint8_t BossEndsLevel[7] = {0, 0, 1, 1, 0, 1, 0};

// Indexed by level * 6 + message: a row a level.
// clang-format off
const uint8_t MessageImageTable[42] = {
    14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14,
    14, 16, 16, 16, 16, 16,
    14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14,
};
// Only level 1 has entries here: message 2 is index 1 * 6 + 2 = 8, image 11, and message 3 is
// index 9, image 5.
const uint8_t MessageAltImageTable[42] = {
    0, 0, 0, 0, 0, 0,
    0, 0, 11, 5, 0, 0,
    0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,
};
// clang-format on

bool BodyIsFree(int32_t fx, int32_t fy, int i)
{
    const int32_t c = (fx >> 16) / 2;
    const int32_t r = fy >> 16;
    if (c < 9 || c > 1989 || r < 17 || r > 119)
        return false;
    const uint32_t h = static_cast<uint32_t>(gWorld.EntityTable[i].bodyHeight);
    if (h == 0)
        return true;
    // A height above the probe's reach would leave the map: count it as blocked.
    if (h > static_cast<uint32_t>(r))
        return false;
    for (int32_t row = r - static_cast<int32_t>(h); row < r; ++row) {
        const uint8_t* cell = &gMap.TileCodeMap[row * kMapWidth + c - 2];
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
    Renew(gMap);
    Renew(gWorld);
    Renew(gSurvivors);
}
