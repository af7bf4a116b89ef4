// Button scripts: one poll's lookup in a long recording, where most lines lie ahead.
#include <benchmark/benchmark.h>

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

}  // namespace
