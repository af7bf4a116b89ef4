// level_format.h -- the level file layout shared by the level tools: four grids of
// 4-bit cells, packed two to a byte (high nibble first), 300,000 bytes in all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace levels {

constexpr int kMapWidth = 2000;
constexpr int kNearWidth = 800;
constexpr int kFarWidth = 200;
constexpr int kRows = 120;
constexpr size_t kFileBytes = 300000;

// Tile codes as the game reads them.
enum TileCode : uint8_t {
    kAgentStart = 0,
    kMessagePoint = 1,
    kPickupA = 2,
    kEnemy = 3,
    kSpecialEnemy = 4,
    kPickupB = 5,
    kBackground = 6,  // 6..10 place nothing
    kScenery = 11,
    kDestructible = 12,
    kSolid = 13,
    kSceneryAlt = 14,
    kHardWall = 15,
};

// Solid for bodies: codes 12, 13 and 15.
inline bool SolidCode(uint8_t code)
{
    return code == 12 || code == 13 || code == 15;
}

// The playable bounds of a body's reference point: columns and fixed-point rows.
constexpr int kFirstColumn = 9;
constexpr int kLastColumn = 1989;
constexpr int kFirstRow = 17;
constexpr int kLastRow = 119;
constexpr int kBodyHeight = 14;
constexpr int kCrawlHeight = 8;

struct LevelGrids {
    std::vector<uint8_t> foreground = std::vector<uint8_t>(kMapWidth * kRows, 0);
    std::vector<uint8_t> codes = std::vector<uint8_t>(kMapWidth * kRows, kBackground);
    std::vector<uint8_t> nearLayer = std::vector<uint8_t>(kNearWidth * kRows, 10);
    std::vector<uint8_t> farLayer = std::vector<uint8_t>(kFarWidth * kRows, 0);
};

// The 16 base colours, 0xRRGGBB.
extern const uint32_t kPalette[16];

bool WriteLevelFile(const std::string& path, const LevelGrids& grids, std::string* error);
// Reads a level file; a short file reads as cells of 15 past its end, as the game does.
bool ReadLevelFile(const std::string& path, LevelGrids* grids, std::string* error);

// True when a body of `height` rows standing with its reference point at
// (column, row) lies inside the bounds and covers no solid cell.
bool BodyFits(const LevelGrids& grids, int column, int row, int height);

}  // namespace levels
