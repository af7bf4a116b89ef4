// level_fixture.h -- builds small level files for tests, cell by cell.
//
// A LevelBuilder holds the four grids of a level in memory, one value per cell, and
// writes them as the 300,000-byte packed level file (two cells a byte, high nibble
// first; foreground, tile codes, near layer, far layer).
//
// Defaults of a fresh builder: foreground colour 0, tile code 6 (plain background that
// places nothing; note that code 0 in a file is the agent start), near colour 10
// (see-through) and far colour 1. So an untouched level is open sky with no agent.
//
// Coordinates are map columns and rows (column 0..1999, row 0..119; the near layer is
// 800 columns wide, the far layer 200). A marker at (column, row) loads as world
// x = 2 * column, y = row. Out-of-range cells are ignored by every setter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kLevelFileBytes = 300000;

class LevelBuilder {
public:
    static constexpr int kWidth = 2000;
    static constexpr int kHeight = 120;
    static constexpr int kNearWidth = 800;
    static constexpr int kFarWidth = 200;

    // Tile codes used in level files.
    static constexpr uint8_t kAgentStart = 0;
    static constexpr uint8_t kMessagePoint = 1;
    static constexpr uint8_t kPickupA = 2;
    static constexpr uint8_t kEnemy = 3;
    static constexpr uint8_t kSpecialEnemy = 4;
    static constexpr uint8_t kPickupB = 5;
    static constexpr uint8_t kBackground = 6;
    static constexpr uint8_t kScenery = 11;
    static constexpr uint8_t kDestructible = 12;
    static constexpr uint8_t kSolid = 13;
    static constexpr uint8_t kHardWall = 15;

    LevelBuilder();

    // A ready-made test level: a hard floor (code 15, colour 7) from `floorRow` down to
    // the bottom and the agent start one row above it at `agentColumn`.
    static LevelBuilder Flat(int floorRow = 100, int agentColumn = 20);

    // Single cells.
    LevelBuilder& Foreground(int column, int row, uint8_t colour);
    LevelBuilder& Code(int column, int row, uint8_t code);
    LevelBuilder& Near(int column, int row, uint8_t colour);  // column 0..799
    LevelBuilder& Far(int column, int row, uint8_t colour);   // column 0..199

    // Inclusive rectangle of map cells: sets the tile code and the foreground colour.
    LevelBuilder& Fill(int column0, int row0, int column1, int row1, uint8_t code, uint8_t colour);
    // Inclusive rectangles of the background layers.
    LevelBuilder& FillNear(int column0, int row0, int column1, int row1, uint8_t colour);
    LevelBuilder& FillFar(int column0, int row0, int column1, int row1, uint8_t colour);

    // Rows topRow..119 across the whole level.
    LevelBuilder& Floor(int topRow, uint8_t code = kHardWall, uint8_t colour = 7);
    // Columns column..column+width-1, rows topRow..bottomRow.
    LevelBuilder& Wall(int column, int width, int topRow, int bottomRow, uint8_t code = kHardWall,
                       uint8_t colour = 8);

    // Markers (tile code only; the loader clears the cell to 0 afterwards).
    LevelBuilder& Marker(int column, int row, uint8_t code);
    LevelBuilder& Agent(int column, int row) { return Marker(column, row, kAgentStart); }
    LevelBuilder& Message(int column, int row) { return Marker(column, row, kMessagePoint); }
    LevelBuilder& Enemy(int column, int row) { return Marker(column, row, kEnemy); }
    LevelBuilder& Special(int column, int row) { return Marker(column, row, kSpecialEnemy); }
    LevelBuilder& AmmoAPickup(int column, int row) { return Marker(column, row, kPickupA); }
    LevelBuilder& AmmoBPickup(int column, int row) { return Marker(column, row, kPickupB); }

    // Reading back (out-of-range cells read 0).
    uint8_t ForegroundAt(int column, int row) const;
    uint8_t CodeAt(int column, int row) const;
    uint8_t NearAt(int column, int row) const;
    uint8_t FarAt(int column, int row) const;

    // The packed file image, kLevelFileBytes long.
    std::vector<uint8_t> Pack() const;

    // Writes the first `length` bytes of the packed image to `path` (shorter files test
    // the short-file rule; bytes past kLevelFileBytes are written as `padding`).
    // Returns false if the file cannot be written.
    bool Write(const std::string& path, std::size_t length = kLevelFileBytes,
               uint8_t padding = 0) const;
    // Writes dataDir/data/level<level>.dat (dataDir/data must exist, as MakeDataDir
    // leaves it). Returns the path written, or "" on failure.
    std::string WriteTo(const std::string& dataDir, int level) const;

    std::vector<uint8_t> foreground;  // 2000 x 120 (public: tests may poke cells directly)
    std::vector<uint8_t> codes;       // 2000 x 120
    std::vector<uint8_t> nearLayer;   // 800 x 120
    std::vector<uint8_t> farLayer;    // 200 x 120
};

// A fresh empty directory D with D/data/ (under the tests' temporary directory), for
// in-process tests that point DataRoot at fixture files. Returns D, or "" on failure.
std::string NewFixtureDataDir();
