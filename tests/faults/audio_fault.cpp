// audio_fault.cpp -- preloaded into the game by the sound output test (LD_PRELOAD) to put
// one known fault into its mixer calls, so the test can show that it catches each kind.
// COVERT_TEST_AUDIO_FAULT picks it:
//   format  the mixer opened as unsigned 16-bit, which SDL 1.2 mixes to silence;
//   volume  the game's volume halved on the way to the mixer (a wrong scale);
//   loop    music played once instead of looping.
// Nothing of the game reads the variable; without this library it does nothing.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool Fault(const char* name)
{
    const char* fault = std::getenv("COVERT_TEST_AUDIO_FAULT");
    return fault && std::strcmp(fault, name) == 0;
}

template <typename F>
F Next(const char* symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

int Mix_OpenAudio(int frequency, uint16_t format, int channels, int chunkSize)
{
    static const auto real = Next<int (*)(int, uint16_t, int, int)>("Mix_OpenAudio");
    return real(frequency, Fault("format") ? 0x0010 : format, channels, chunkSize);
}

int Mix_Volume(int channel, int volume)
{
    static const auto real = Next<int (*)(int, int)>("Mix_Volume");
    return real(channel, Fault("volume") && volume >= 0 ? volume / 2 : volume);
}

int Mix_VolumeMusic(int volume)
{
    static const auto real = Next<int (*)(int)>("Mix_VolumeMusic");
    return real(Fault("volume") && volume >= 0 ? volume / 2 : volume);
}

int Mix_PlayMusic(void* music, int loops)
{
    static const auto real = Next<int (*)(void*, int)>("Mix_PlayMusic");
    return real(music, Fault("loop") ? 1 : loops);
}
}
