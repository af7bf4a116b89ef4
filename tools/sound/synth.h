// synth.h -- the oscillators, noise and filters shared by the effect and music renderers.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace covert_sound {

enum class Wave { Square, Triangle, Saw, Sine, Noise };

// Returns false for an unknown name.
bool ParseWave(const std::string& name, Wave& wave);

// Small deterministic generator: every note seeds its own, so a sound depends only on
// where it sits in its source, never on what was rendered before it.
struct NoiseSource {
    uint32_t state;
    explicit NoiseSource(uint32_t seed) : state(seed * 2654435761u + 0x9e3779b9u)
    {
        if (state == 0)
            state = 1;
    }
    float Next()
    {  // uniform in [-1, 1)
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// One oscillator. Square and saw are band-limited with a polynomial step correction
// so that high notes do not alias into a hiss at 22050 Hz; noise is a sample-and-hold
// that draws a new value at the oscillator's frequency, like old sound chips.
class Oscillator {
public:
    Oscillator(Wave wave, uint32_t seed) : wave_(wave), noise_(seed), held_(noise_.Next()) {}
    // freq in Hz, duty 0..1 (square only).
    float Next(float freq, float duty, int rate);

private:
    Wave wave_;
    double phase_ = 0;
    NoiseSource noise_;
    float held_;
};

// One-pole low-pass and high-pass filters; cutoff in Hz, 0 = off.
struct OnePole {
    float y = 0;
    float Low(float x, float cutoff, int rate)
    {
        if (cutoff <= 0)
            return x;
        float a = 1.0f - std::exp(-2.0f * 3.14159265f * cutoff / rate);
        y += a * (x - y);
        return y;
    }
};
struct HighPass {
    float lastX = 0, y = 0;
    float High(float x, float cutoff, int rate)
    {
        if (cutoff <= 0)
            return x;
        float a = 1.0f / (1.0f + 2.0f * 3.14159265f * cutoff / rate);
        y = a * (y + x - lastX);
        lastX = x;
        return y;
    }
};

// Frequency of a note given as a MIDI-style number (69 = A4 = 440 Hz), with fractional steps.
inline float NoteFrequency(float note)
{
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

}  // namespace covert_sound
