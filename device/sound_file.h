// sound_file.h -- what both devices check in a sound file before a mixer sees it, how
// long a clip lasts in passes, and the clip-length clock of channel 0. Shared by the
// headless and the SDL device, so they agree on which files are missing and on when a
// clip has finished where no sound card keeps time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Sample rates the mixer converts to its own without running out of conversion steps (Hz).
constexpr uint32_t kWavMinRate = 4000;
constexpr uint32_t kWavMaxRate = 192000;

struct WavFacts {
    uint32_t rate = 0;        // Hz
    uint16_t channels = 0;    // 1 or 2
    uint16_t bits = 0;        // 8 or 16
    uint64_t dataOffset = 0;  // where the samples begin in the file
    uint64_t dataBytes = 0;
};

// A RIFF/WAVE file laid out as the mixer's WAV reader reads it: "fmt " first (after
// LIST and fact chunks only), PCM, 1-2 channels, 8 or 16 bits, a rate in the range
// above, then a non-empty "data" chunk; every chunk up to it inside the file; chunks
// follow each other at their exact lengths, with no pad byte. Anything else is refused.
bool CheckWav(const uint8_t* bytes, size_t size, WavFacts& facts);
bool CheckWavFile(const std::string& path, WavFacts& facts);
// How many 40 ms passes the clip lasts, rounded up.
uint64_t WavPasses(const WavFacts& facts);

// A file that begins as an Ogg Vorbis stream: an Ogg page that opens the stream and
// holds the Vorbis identification header.
bool CheckOgg(const uint8_t* bytes, size_t size);
bool CheckOggFile(const std::string& path);

// Channel 0 timed by clip length, the way a headless run hears it: a clip started
// before the presentation of pass n counts as playing at the end of the presentations
// of passes n, n+1, ... for as many passes as it lasts, unless another start replaces it.
class ClipClock {
public:
    void Start(uint64_t passes)
    {
        startedAt_ = presents_;
        passes_ = passes;
    }
    // Once per presentation, before Playing is asked.
    void Presented() { ++presents_; }
    bool Playing() const { return passes_ > 0 && presents_ - startedAt_ <= passes_; }

private:
    uint64_t presents_ = 0;
    uint64_t startedAt_ = 0;
    uint64_t passes_ = 0;
};

// Sample handles alive at once: the eight effects, the speech clip, and the replaced
// speech clip that channel 0 may still be playing. Music: the track and the one before.
constexpr int kSampleHandles = 10;
constexpr int kMusicHandles = 2;

// A fixed table of handles 0..N-1; -1 means none (also when the table is full).
template <typename T, int N>
class HandleTable {
public:
    int Add(const T& value)
    {
        for (int h = 0; h < N; ++h)
            if (!used_[h]) {
                used_[h] = true;
                items_[h] = value;
                return h;
            }
        return -1;
    }
    T* Find(int handle)
    {
        return handle >= 0 && handle < N && used_[handle] ? &items_[handle] : nullptr;
    }
    void Remove(int handle)
    {
        if (Find(handle)) {
            used_[handle] = false;
            items_[handle] = T();
        }
    }

private:
    T items_[N] = {};
    bool used_[N] = {};
};
