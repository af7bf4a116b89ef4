// effects.h -- sound effects from parameter sources (content/sound/*.sfx).
//
// An effect is a sum of layers; each layer is one oscillator with a frequency sweep,
// optional semitone steps, vibrato, a duty sweep, an attack/hold/decay envelope and
// simple filters. The whole effect is then scaled to its `peak` level.
#pragma once

#include <string>
#include <vector>

#include "synth.h"

namespace covert_sound {

struct EffectLayer {
    Wave wave = Wave::Square;
    double freq = 440, freqEnd = -1;  // Hz; freqEnd < 0 means no sweep
    double sweep = -1;                // seconds the sweep takes; < 0: the whole layer
    bool linearSweep = false;         // default: exponential (even in pitch)
    std::vector<double> steps;        // semitone offsets taken in turn, one per `step` seconds
    double step = 0.05;
    double duty = 0.5, dutyEnd = -1;
    double vibratoDepth = 0, vibratoRate = 0;  // semitones, Hz
    double delay = 0, attack = 0.002, hold = 0.02, decay = 0.1,
           punch = 0;  // seconds; punch: extra level
    double volume = 1;
    double lowpass = 0, lowpassEnd = -1, highpass = 0;  // Hz, 0 = off
    double Length() const { return delay + attack + hold + decay; }
};

struct EffectSource {
    double peak = 0.7;  // the level the loudest sample is scaled to
    std::vector<EffectLayer> layers;
};

// Parses an effect source; on failure `error` names the line.
bool ParseEffect(const std::string& path, EffectSource& effect, std::string& error);
std::vector<float> RenderEffect(const EffectSource& effect, int rate);

}  // namespace covert_sound
