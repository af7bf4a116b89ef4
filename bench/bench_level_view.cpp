// bench_level_view.cpp -- one DrawLevelView: 19200 cells through up to three layers.
#include <benchmark/benchmark.h>

#include "game/game.h"
#include "game/world.h"
#include "services/canvas.h"

namespace {

// A busy level: codes and colours vary from cell to cell so every branch is taken.
void FillBusyLevel()
{
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>((seed >> 16) & 15);
    };
    for (int i = 0; i < kMapCells; ++i) {
        const uint8_t code = next();
        gMap.TileCodeMap[i] = code <= 10 ? 0 : code;
        gMap.ForegroundLayer[i] = next();
    }
    for (int i = 0; i < kNearWidth * kMapHeight; ++i)
        gMap.NearLayer[i] = next() < 8 ? 10 : next();
    for (int i = 0; i < kFarWidth * kMapHeight; ++i)
        gMap.FarLayer[i] = next();
}

void BM_DrawLevelView(benchmark::State& state)
{
    FillBusyLevel();
    int32_t camera = 0;
    for (auto _ : state) {
        gWorld.CameraX = camera;
        DrawLevelView();
        benchmark::DoNotOptimize(gCanvas.FrameBuffer[0]);
        benchmark::ClobberMemory();
        camera = (camera + 37) % 3681;  // a different scroll position each pass
    }
    state.SetItemsProcessed(state.iterations() * 160 * 120);
}
BENCHMARK(BM_DrawLevelView);

}  // namespace
