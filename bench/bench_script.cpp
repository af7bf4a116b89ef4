// Button scripts: one poll's lookup in a long recording, where most lines lie ahead.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "services/automation.h"

namespace {

void BM_ScriptButtonsLongScript(benchmark::State& state)
{
    // One line a pass, none of which the polled passes reach: the case where scanning
    // every line at every poll made long replays slow.
    std::string text;
    for (int k = 0; k < state.range(0); ++k)
        text += std::to_string(300000 + k) + " A\n";
    std::string error;
    if (!ParseScript(text, error))
        state.SkipWithError(error.c_str());
    uint32_t pass = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScriptButtons(pass));
        pass = pass < 199999 ? pass + 1 : 0;
    }
}
BENCHMARK(BM_ScriptButtonsLongScript)->Arg(1000)->Arg(147538);

// A recorded session of N passes with A pressed every other pass (a line a press), the
// file kept current every 250 passes as the game does: the cost per pass should not grow
// with N. (Rewriting the whole file at each flush made it grow in proportion.)
void BM_RecordSession(benchmark::State& state)
{
    char dir[] = "/tmp/covert-bench-record.XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = std::string(dir) + "/session.txt";
    const uint32_t passes = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        StartRecording(path);
        for (uint32_t pass = 0; pass < passes; ++pass)
            RecordPass(pass, pass % 2 ? 0 : 1u << 12, false, false);
        StopRecording();
    }
    if (WriteFailed())
        state.SkipWithError("the recording could not be written");
    state.counters["ns_per_pass"] = benchmark::Counter(
        static_cast<double>(passes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_RecordSession)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
