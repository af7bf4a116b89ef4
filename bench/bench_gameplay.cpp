// bench_gameplay.cpp -- one whole gameplay pass (frame tick: level view, physics with every
// enemy's behaviour step, pickups, bullets, actors, player control, HUD, screen effects;
// then the RGB565 conversion) over a busy level beside the same pass over an empty one.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

#include "game/game.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/canvas.h"
#include "services/datafile.h"
#include "services/present.h"
#include "services/random.h"
#include "services/state.h"

namespace {

constexpr int32_t kOne = 65536;
constexpr int kFloorRow = 100;
constexpr int32_t kAgentX = 1000;  // canvas pixels; the camera settles around 880

// The built pictures and sprites, found beside the benchmark's build directory, so that
// sprites cost what they cost in the game; without them sprites draw nothing.
void LoadBuiltAssets()
{
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return;
    std::string dir(exe, static_cast<size_t>(n));
    dir = dir.substr(0, dir.find_last_of('/'));  // .../build/bench
    gDataRoot = dir.substr(0, dir.find_last_of('/'));
    LoadAssets();
}

// A level of floor, scenery and layered background, loaded as if from its file.
void BuildLevel()
{
    for (int row = 0; row < kMapHeight; ++row)
        for (int column = 0; column < kMapWidth; ++column) {
            const int i = row * kMapWidth + column;
            uint8_t code = 0;
            if (row >= kFloorRow)
                code = 15;
            else if (row >= 80 && column % 37 < 3)
                code = 11;  // scenery posts, drawn but not solid
            gMap.TileCodeMap[i] = code;
            gMap.ForegroundLayer[i] = static_cast<uint8_t>(code ? 7 + (column + row) % 3 : 0);
        }
    for (int i = 0; i < kNearWidth * kMapHeight; ++i)
        gMap.NearLayer[i] = static_cast<uint8_t>((i / kNearWidth) > 70 && i % 11 < 6 ? 2 : 10);
    for (int i = 0; i < kFarWidth * kMapHeight; ++i)
        gMap.FarLayer[i] = static_cast<uint8_t>(1 + (i / kFarWidth) / 30);
}

void PlaceActor(int i, int32_t x, int32_t type, int32_t hitPoints)
{
    Entity& e = gWorld.EntityTable[i];
    e.active = 1;
    e.x = x;
    e.y = kFloorRow + 1;
    e.fixedX = x * kOne;
    e.fixedY = kFloorRow * kOne;
    e.hitPoints = hitPoints;
    e.bodyHeight = 14;
    e.type = type;
    e.spriteBase = type * 16;
}

Entity SavedEntities[kEntities];
Bullet SavedBullets[kBullets];

// The gameplay scene on level 0, mid-level, with `enemies` enemies around the agent in
// view and `bullets` enemy bullets in flight; saved so every pass starts from it.
void SetUpWorld(int enemies, int bullets)
{
    ResetServicesState();
    ResetCanvasState();
    ResetRandomState();
    ResetSceneState();
    ResetWorldState();
    BuildPalette();
    LoadBuiltAssets();
    BuildLevel();

    gScene.LevelNumber = 0;
    gSurvivors.LoadedLevel = 0;  // already loaded: the pass does not read the file
    gScene.CurrentScene = kSceneGameplay;
    gScene.NextScene = kSceneDeath;
    gWorld.CameraX = kAgentX - 120;
    gWorld.CameraTarget = gWorld.CameraX;
    PlaceActor(0, kAgentX, 0, 5);
    gSurvivors.JumpCount = 0;
    for (int i = 1; i <= enemies; ++i) {
        // Spread over the view on both sides of the agent; every fourth is special (type 5).
        const int32_t x = kAgentX - 130 + (i * 293) % 440;
        PlaceActor(i, x, i % 4 == 0 ? 5 : 4, 100);
        gWorld.EntityTable[i].facing = i % 2;
        gWorld.EntityTable[i].alertTimer = (i * 13) % 101;
    }
    for (int s = 0; s < bullets; ++s) {
        Bullet& b = gWorld.BulletTable[s];
        b.age = 1 + s % 10;
        b.direction = s % 2;
        b.x = kAgentX - 150 + s * 9;
        b.y = 60 + s % 30;  // above the agent: they fly the whole way
        b.owner = 1 + s;
    }
    std::memcpy(SavedEntities, gWorld.EntityTable, sizeof gWorld.EntityTable);
    std::memcpy(SavedBullets, gWorld.BulletTable, sizeof gWorld.BulletTable);
}

void GameplayPass(benchmark::State& state, int enemies, int bullets)
{
    SetUpWorld(enemies, bullets);
    for (auto _ : state) {
        // Back to the busy state (4.7 kB), so no enemy settles, dies or runs off screen and
        // the table stays full; no flash picture replaces the play frame.
        std::memcpy(gWorld.EntityTable, SavedEntities, sizeof gWorld.EntityTable);
        std::memcpy(gWorld.BulletTable, SavedBullets, sizeof gWorld.BulletTable);
        gWorld.GameplaySubState = kGameplayPlay;
        FrameTick();
        ConvertFrame();
        ++gLoop.FrameCounter;
        benchmark::DoNotOptimize(gScreen.OutputBuffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());  // items: gameplay passes
}

void BM_GameplayPassBusy(benchmark::State& state)
{
    GameplayPass(state, 63, 32);
}
BENCHMARK(BM_GameplayPassBusy)->Unit(benchmark::kMicrosecond);

void BM_GameplayPassEmpty(benchmark::State& state)
{
    GameplayPass(state, 0, 0);
}
BENCHMARK(BM_GameplayPassEmpty)->Unit(benchmark::kMicrosecond);

// The world rules alone over the busy level: physics with behaviour, then bullets.
void BM_PhysicsAndBulletsBusy(benchmark::State& state)
{
    SetUpWorld(63, 32);
    for (auto _ : state) {
        std::memcpy(gWorld.EntityTable, SavedEntities, sizeof gWorld.EntityTable);
        std::memcpy(gWorld.BulletTable, SavedBullets, sizeof gWorld.BulletTable);
        UpdatePhysics();
        UpdateBullets();
        ++gLoop.FrameCounter;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhysicsAndBulletsBusy)->Unit(benchmark::kMicrosecond);

}  // namespace
