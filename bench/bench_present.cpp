// The presentation conversion against a plain copy of the same output size, and one
// whole front-end pass (scene, effects, conversion) without the device.
#include <benchmark/benchmark.h>

#include <cstring>

#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/canvas.h"
#include "services/effects.h"
#include "services/present.h"
#include "services/state.h"

namespace {

uint16_t CopyTarget[kCanvasBytes];

void FillCanvas()
{
    for (int i = 0; i < kCanvasBytes; ++i)
        gCanvas.FrameBuffer[i] = static_cast<uint8_t>((i * 7 + i / 320) % 32);
}

void BM_ConvertFrame(benchmark::State& state)
{
    BuildPalette();
    FillCanvas();
    for (auto _ : state) {
        ConvertFrame();
        benchmark::DoNotOptimize(gScreen.OutputBuffer);
        gCanvas.FrameBuffer[state.iterations() % kCanvasBytes] ^= 1;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof gScreen.OutputBuffer));
}
BENCHMARK(BM_ConvertFrame);

void BM_ConvertFrameScalar(benchmark::State& state)
{
    BuildPalette();
    FillCanvas();
    for (auto _ : state) {
        ConvertFrameScalar();
        benchmark::DoNotOptimize(gScreen.OutputBuffer);
    }
}
BENCHMARK(BM_ConvertFrameScalar);

void BM_MemcpyOutputSize(benchmark::State& state)
{
    for (auto _ : state) {
        std::memcpy(CopyTarget, gScreen.OutputBuffer, sizeof gScreen.OutputBuffer);
        benchmark::DoNotOptimize(CopyTarget);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof gScreen.OutputBuffer));
}
BENCHMARK(BM_MemcpyOutputSize);

// The canvas work of a front-end pass: sequencer (clear, picture), effects, conversion.
void BM_FrontEndPass(benchmark::State& state)
{
    BuildPalette();
    for (auto _ : state) {
        FrameTick();
        ConvertFrame();
        benchmark::DoNotOptimize(gScreen.OutputBuffer);
    }
}
BENCHMARK(BM_FrontEndPass);

}  // namespace
