// The sound-file checks both devices make before a mixer sees a file: any bytes are
// accepted or refused, and an accepted WAV keeps inside its own limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WavFacts facts;
    if (CheckWav(data, size, facts)) {
        if ((facts.channels != 1 && facts.channels != 2) || (facts.bits != 8 && facts.bits != 16) ||
            facts.rate < kWavMinRate || facts.rate > kWavMaxRate || facts.dataBytes == 0 ||
            facts.dataBytes > size)
            std::abort();
        // At most one 40 ms pass per 4000th of a second's worth of bytes, rounded up.
        if (WavPasses(facts) > facts.dataBytes * 25 / kWavMinRate + 1)
            std::abort();
    }
    CheckOgg(data, size);
    return 0;
}
