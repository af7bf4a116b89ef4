// audio_io.h -- reading and writing the game's sound files (16-bit mono WAV, Ogg Vorbis)
// and the measurements the build checks them with.
#pragma once

#include <string>
#include <vector>

namespace covert_sound {

constexpr int kSampleRate = 22050;  // the rate the game opens the mixer at

// Samples are floats in [-1, 1]; writing rounds to 16 bits and clamps.
bool WriteWav(const std::string& path, const std::vector<float>& samples, int rate);
// Reads 8- or 16-bit PCM WAV; several channels are averaged down to one.
struct WavFormat {
    int rate = 0, channels = 0, bits = 0;
};
bool ReadWav(const std::string& path, std::vector<float>& samples, WavFormat& format,
             std::string& error);

// quality: libvorbis VBR quality, -0.1 .. 1.0.
bool WriteOgg(const std::string& path, const std::vector<float>& samples, int rate, float quality);
bool ReadOgg(const std::string& path, std::vector<float>& samples, int& rate, std::string& error);

struct SoundStats {
    double seconds = 0;
    float peak = 0;  // largest absolute sample
    float rms = 0;
    float seamStep = 0;     // |first - last|: the jump heard when the sound loops
    float typicalStep = 0;  // 99th percentile of |x[i+1] - x[i]| inside the sound
    float edgeLevel = 0;    // max(|first|, |last|)
    double onsetShare = 0;  // share of the energy (sum of squares) in the first kOnsetSeconds
};
// An effect on the shared channel is often cut by the next one: what it says must be in
// its first 80 ms.
constexpr double kOnsetSeconds = 0.08;
SoundStats MeasureSound(const std::vector<float>& samples, int rate);

}  // namespace covert_sound
