// synth.cpp -- oscillators shared by the effect and music renderers.
#include "synth.h"

namespace covert_sound {
namespace {

// Correction around a unit step at phase 0 for a phase increment dt (polyBLEP).
float StepCorrection(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return static_cast<float>(t * t + t + t + 1.0);
    }
    return 0.0f;
}

}  // namespace

bool ParseWave(const std::string& name, Wave& wave)
{
    if (name == "square")
        wave = Wave::Square;
    else if (name == "triangle")
        wave = Wave::Triangle;
    else if (name == "saw")
        wave = Wave::Saw;
    else if (name == "sine")
        wave = Wave::Sine;
    else if (name == "noise")
        wave = Wave::Noise;
    else
        return false;
    return true;
}

float Oscillator::Next(float freq, float duty, int rate)
{
    double dt = freq / rate;
    // Noise may draw a fresh value every sample; tones stop at the Nyquist limit.
    double limit = wave_ == Wave::Noise ? 1.0 : 0.5;
    if (dt > limit)
        dt = limit;
    if (dt < 0)
        dt = 0;
    float out = 0;
    switch (wave_) {
    case Wave::Square: {
        double d = duty <= 0.01f ? 0.01 : duty >= 0.99f ? 0.99 : duty;
        out = phase_ < d ? 1.0f : -1.0f;
        out += StepCorrection(phase_, dt);
        double shifted = phase_ - d;
        if (shifted < 0)
            shifted += 1.0;
        out -= StepCorrection(shifted, dt);
        // Remove the duty cycle's offset so narrow pulses stay centred on zero.
        out -= static_cast<float>(2.0 * d - 1.0);
        break;
    }
    case Wave::Triangle:
        out = static_cast<float>(phase_ < 0.5 ? 4.0 * phase_ - 1.0 : 3.0 - 4.0 * phase_);
        break;
    case Wave::Saw:
        out = static_cast<float>(2.0 * phase_ - 1.0) - StepCorrection(phase_, dt);
        break;
    case Wave::Sine: out = static_cast<float>(std::sin(2.0 * 3.14159265358979 * phase_)); break;
    case Wave::Noise: out = held_; break;
    }
    phase_ += dt;
    if (phase_ >= 1.0) {
        phase_ -= 1.0;
        if (wave_ == Wave::Noise)
            held_ = noise_.Next();
    }
    return out;
}

}  // namespace covert_sound
