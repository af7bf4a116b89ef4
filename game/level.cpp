// level.cpp -- LoadLevel: reads data/level<N>.dat into the four grids and turns its
// marker codes into the agent, the enemies, the pickups and the message points.
// Called only by the gameplay scene's play frame.
#include <cstdio>
#include <cstring>

#include "base/renew.h"
#include "game/game.h"
#include "game/world.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/datafile.h"
#include "services/names.h"
#include "services/state.h"

namespace {

constexpr int kFileBytes = 300000;

// The file image; bytes past the end of a short file stay 0xff, which unpacks as two
// cells of 15 each, the same as reading end-of-file byte by byte.
alignas(4) uint8_t gFileImage[kFileBytes];

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "cell k of a word is its byte k");

// Each file byte as its two cells, high nibble first, in the low half of a word.
struct CellPairTable {
    uint32_t pair[256];
    constexpr CellPairTable() : pair()
    {
        for (int b = 0; b < 256; ++b)
            pair[b] = static_cast<uint32_t>(b >> 4) | static_cast<uint32_t>(b & 15) << 8;
    }
};
constexpr CellPairTable kCells;

// Four file bytes into eight cells (two words).
inline void UnpackWord(uint32_t bytes, AliasWord* cells)
{
    cells[0] = kCells.pair[bytes & 0xFF] | kCells.pair[(bytes >> 8) & 0xFF] << 16;
    cells[1] = kCells.pair[(bytes >> 16) & 0xFF] | kCells.pair[bytes >> 24] << 16;
}

// `cellCount` is a multiple of 8.
void Unpack(const uint8_t* bytes, uint8_t* cells, int cellCount)
{
    const AliasWord* in = reinterpret_cast<const AliasWord*>(bytes);
    AliasWord* out = reinterpret_cast<AliasWord*>(cells);
    for (int k = 0; k < cellCount / 8; ++k)
        UnpackWord(in[k], out + 2 * k);
}

// Four cells (each 0-15) of a word: which are markers (codes 0-5, their top bit set in
// the result) and the word with every code up to 10 cleared. Adding 128 - n sets a
// byte's top bit exactly when it is at least n; no byte carries into the next.
inline uint32_t MarkerBits(uint32_t cells)
{
    return ~(cells + 0x7A7A7A7Au) & 0x80808080u;
}
inline uint32_t ClearedCodes(uint32_t cells)
{
    const uint32_t kept = (cells + 0x75757575u) & 0x80808080u;
    return cells & (kept - (kept >> 7));  // 0x7F in each kept byte covers its code
}

// The code map: unpacked, cleared of codes up to 10, and the columns that hold a marker
// noted; the markers themselves are read again from the file image, column by column.
bool gMarkerColumn[kMapWidth];

void UnpackCodes(const uint8_t* bytes)
{
    std::memset(gMarkerColumn, 0, sizeof gMarkerColumn);
    static_assert(kMapWidth % 8 == 0, "eight cells never straddle two rows");
    const AliasWord* in = reinterpret_cast<const AliasWord*>(bytes);
    AliasWord* out = reinterpret_cast<AliasWord*>(gMap.TileCodeMap);
    int column = 0;
    for (int k = 0; k < kMapCells / 8; ++k) {
        AliasWord cells[2];
        UnpackWord(in[k], cells);
        for (int half = 0; half < 2; ++half) {
            const uint32_t markers = MarkerBits(cells[half]);
            if (markers)
                for (int b = 0; b < 4; ++b)
                    if (markers & 0x80u << (8 * b))
                        gMarkerColumn[column + 4 * half + b] = true;
            out[2 * k + half] = ClearedCodes(cells[half]);
        }
        column += 8;
        if (column == kMapWidth)
            column = 0;
    }
}

// A cell's code as the file holds it.
inline uint8_t FileCode(const uint8_t* bytes, int cell)
{
    const uint8_t b = bytes[cell / 2];
    return cell % 2 ? b & 15 : b >> 4;
}

// A level that cannot be played: say why once, forget the level so that coming back to
// the gameplay scene tries again, and go back to the main menu in this frame.
void RejectLevel(const char* fileName, const std::string& problem)
{
    std::fprintf(stderr, "covert: %s: %s\n", DataPath(fileName).c_str(), problem.c_str());
    gSurvivors.LoadedLevel = kNoLevel;
    gScene.NextScene = kSceneMainMenu;
    gScene.TransitionCountdown = 1;
}

void PlaceAgent(int column, int row)
{
    Entity& agent = gWorld.EntityTable[0];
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
    Entity& enemy = gWorld.EntityTable[entry];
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
    const uint8_t levelMusic = static_cast<uint8_t>(gScene.LevelNumber + 9);
    if (gSound.CurrentMusic != levelMusic)
        StartMusic(levelMusic);

    // A fresh world: no actors, bullets or pickups, the camera at the left end, play.
    // What lives on is gSurvivors (the jumps, the enemies' turn memory, the flash and
    // message phases); the grids are the file's, below.
    Renew(gWorld);
    gSurvivors.LoadedLevel = gScene.LevelNumber;

    char fileName[32];
    std::snprintf(fileName, sizeof fileName, "data/level%i.dat",
                  static_cast<int>(gScene.LevelNumber));
    std::string why;
    FILE* file = OpenDataFile(fileName, why);
    if (!file) {
        RejectLevel(fileName, "cannot open level file: " + why);
        return;
    }
    // Straight into FileImage, with no stdio buffer to copy through: on the handheld
    // newlib's would take 293 reads of 1 KB and a copy of every byte.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // A longer file is read only up to its first 300000 bytes.
    const size_t got = std::fread(gFileImage, 1, kFileBytes, file);
    std::fclose(file);
    std::memset(gFileImage + got, 0xff, kFileBytes - got);

    Unpack(gFileImage, gMap.ForegroundLayer, kMapCells);
    UnpackCodes(gFileImage + 120000);
    Unpack(gFileImage + 240000, gMap.NearLayer, kNearWidth * kMapHeight);
    Unpack(gFileImage + 288000, gMap.FarLayer, kFarWidth * kMapHeight);

    // Column by column, each from the top. Markers beyond a table's capacity are
    // ignored: the first ones in scan order are kept.
    const int ordinaryType = 2 * gScene.LevelNumber + 4;
    int nextEnemy = 1;
    int nextPickup = 0;
    for (int column = 0; column < kMapWidth; ++column) {
        if (!gMarkerColumn[column])
            continue;
        for (int row = 0; row < kMapHeight; ++row) {
            const uint8_t code = FileCode(gFileImage + 120000, row * kMapWidth + column);
            switch (code) {
            case 0: PlaceAgent(column, row); break;
            case 1:
                if (gWorld.MessageTriggerCount < kMessagePoints)
                    gWorld.MessageTriggerX[gWorld.MessageTriggerCount++] = 2 * column;
                break;
            case 2:
            case 5:
                if (nextPickup < kPickups) {
                    Pickup& pickup = gWorld.PickupTable[nextPickup++];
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
            default: break;
            }
        }
    }

    if (!gWorld.EntityTable[0].active)
        RejectLevel(fileName, "level has no agent start");
}
