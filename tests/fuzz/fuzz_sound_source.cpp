// A sound source of any text, read as an effect and as a music source by the sound tool's
// parsers: refused with a FILE:LINE message or accepted with every value a number. A
// short accepted effect is rendered and must give finite samples; an accepted music
// source must give a loop length and tails that are numbers (rendering one takes longer
// than a fuzzer run should).
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"

#include "effects.h"
#include "music.h"

namespace {
std::string Source;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Source = FuzzScratchFile("source.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzInput(Source, data, size);
    using namespace covert_sound;
    std::string error;
    EffectSource effect;
    if (ParseEffect(Source, effect, error)) {
        double length = 0;
        for (const EffectLayer& l : effect.layers)
            length = std::max(length, l.Length());
        if (!std::isfinite(length))
            std::abort();
        if (length <= 0.5)
            for (float v : RenderEffect(effect, 22050))
                if (!std::isfinite(v))
                    std::abort();
    } else if (error.compare(0, Source.size(), Source) != 0) {
        std::abort();  // a refusal names the file
    }
    MusicSource music;
    if (ParseMusic(Source, music, error)) {
        if (!std::isfinite(MusicLoopSeconds(music)) || !std::isfinite(MusicLongestTail(music)))
            std::abort();
    } else if (error.compare(0, Source.size(), Source) != 0) {
        std::abort();
    }
    return 0;
}
