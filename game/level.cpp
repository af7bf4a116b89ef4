// level.cpp -- LoadLevel: reads data/level<N>.dat into the four grids and turns its
// marker codes into the agent, the enemies, the pickups and the message points.
// Called only by the gameplay scene's play frame.
#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "game/world.h"
#include "services/audio.h"
#include "services/datafile.h"
#include "services/state.h"

namespace {

constexpr int kFileBytes = 300000;
constexpr int kMenuScene = 8;

// The file image; bytes past the end of a short file stay 0xff, which unpacks as two
// cells of 15 each, the same as reading end-of-file byte by byte.
uint8_t FileImage[kFileBytes];

void Unpack(const uint8_t* bytes, uint8_t* cells, int cellCount)
{
    for (int k = 0; k < cellCount / 2; ++k) {
        cells[2 * k] = bytes[k] >> 4;
        cells[2 * k + 1] = bytes[k] & 15;
    }
}

// A level that cannot be played: say why once, forget the level so that coming back to
// the gameplay scene tries again, and go back to the main menu in this frame.
void RejectLevel(const char* fileName, const char* problem)
{
    std::fprintf(stderr, "covert: %s: %s\n", fileName, problem);
    LoadedLevel = 128;
    NextScene = kMenuScene;
    TransitionCountdown = 1;
}

void PlaceAgent(int column, int row)
{
    Entity& agent = EntityTable[0];
    agent.active = 1;
    agent.x = 2 * column;
    agent.y = row;
    agent.fixedX = agent.x * 65536;
    agent.fixedY = row * 65536;
    agent.hitPoints = HitPointsByType[0];
    agent.spriteBase = 0;
    agent.bodyHeight = 14;
    agent.type = 0;
}

void PlaceEnemy(int entry, int type, int column, int row)
{
    Entity& enemy = EntityTable[entry];
    enemy.active = 1;
    enemy.spriteBase = 16 * type;
    enemy.hitPoints = HitPointsByType[type];
    enemy.x = 2 * column;
    enemy.y = row;
    enemy.fixedX = enemy.x * 65536;
    enemy.fixedY = row * 65536;
    enemy.bodyHeight = 14;
    enemy.type = type;
}

}  // namespace

void LoadLevel()
{
    LevelCompleteFlag = 0;
    AmmoA = 0;
    AmmoB = 0;

    const uint8_t levelMusic = static_cast<uint8_t>(LevelNumber + 9);
    if (CurrentMusic != levelMusic)
        StartMusic(levelMusic);

    std::memset(EntityTable, 0, sizeof EntityTable);
    for (int slot = 0; slot < kPickups; ++slot) {
        PickupTable[slot].kind = 0;
        PickupTable[slot].collectTimer = 0;
    }
    for (int slot = 0; slot < kBullets; ++slot)
        BulletTable[slot].age = 0;

    LoadedLevel = LevelNumber;

    char fileName[32];
    std::snprintf(fileName, sizeof fileName, "data/level%i.dat", static_cast<int>(LevelNumber));
    FILE* file = OpenDataFile(fileName, "rb");
    if (!file) {
        RejectLevel(fileName, "cannot open level file");
        return;
    }
    // A longer file is read only up to its first 300000 bytes.
    const size_t got = std::fread(FileImage, 1, kFileBytes, file);
    std::fclose(file);
    std::memset(FileImage + got, 0xff, kFileBytes - got);

    Unpack(FileImage, ForegroundLayer, kMapCells);
    Unpack(FileImage + 120000, TileCodeMap, kMapCells);
    Unpack(FileImage + 240000, NearLayer, kNearWidth * kMapHeight);
    Unpack(FileImage + 288000, FarLayer, kFarWidth * kMapHeight);

    MessageIndex = 0;
    MessageTriggerCount = 0;
    GameplaySubState = 0;
    PlayerStance = 0;
    CameraX = 0;
    CameraTarget = 0;

    // Column by column, each from the top. Markers beyond a table's capacity are
    // ignored: the first ones in scan order are kept.
    const int ordinaryType = 2 * LevelNumber + 4;
    int nextEnemy = 1;
    int nextPickup = 0;
    for (int column = 0; column < kMapWidth; ++column) {
        for (int row = 0; row < kMapHeight; ++row) {
            uint8_t& code = TileCodeMap[row * kMapWidth + column];
            switch (code) {
            case 0:
                PlaceAgent(column, row);
                break;
            case 1:
                if (MessageTriggerCount < kMessagePoints)
                    MessageTriggerX[MessageTriggerCount++] = 2 * column;
                break;
            case 2:
            case 5:
                if (nextPickup < kPickups) {
                    Pickup& pickup = PickupTable[nextPickup++];
                    pickup.kind = code == 2 ? 1 : 2;
                    pickup.x = 2 * column;
                    pickup.y = row;
                }
                break;
            case 3:
            case 4:
                // The per-type tables end at type 17 (level 6).
                if (nextEnemy < kEntities && ordinaryType + 1 < 18)
                    PlaceEnemy(nextEnemy++, ordinaryType + (code == 4 ? 1 : 0), column, row);
                break;
            default:
                break;
            }
            if (code <= 10)
                code = 0;
        }
    }

    if (!EntityTable[0].active)
        RejectLevel(fileName, "level has no agent start");
}
