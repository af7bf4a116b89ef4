// effects.cpp -- parsing and rendering the effect sources.
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "text_source.h"

namespace covert_sound {
namespace {

// How many numbers each layer key takes: {least, most}.
const std::map<std::string, std::pair<int, int>> kLayerKeys = {
    {"freq", {1, 2}},    {"sweep", {1, 1}},    {"steps", {1, 32}}, {"step", {1, 1}},
    {"duty", {1, 2}},    {"vibrato", {2, 2}},  {"delay", {1, 1}},  {"attack", {1, 1}},
    {"hold", {1, 1}},    {"decay", {1, 1}},    {"punch", {1, 1}},  {"volume", {1, 1}},
    {"lowpass", {1, 2}}, {"highpass", {1, 1}},
};

// Trusts that ParseEffect has already checked the count of numbers against kLayerKeys, so it
// indexes v without looking at its size. A new key needs both a row in that table and a branch
// here; with only the row it would be accepted and then dropped silently.
void ApplyKey(EffectLayer& l, const std::string& key, const std::vector<double>& v)
{
    if (key == "freq") {
        l.freq = v[0];
        // One number clears an end frequency set by an earlier 'freq' line in the same layer, so
        // the last line decides alone.
        l.freqEnd = v.size() > 1 ? v[1] : -1;
    } else if (key == "sweep")
        l.sweep = v[0];
    else if (key == "steps")
        l.steps = v;
    else if (key == "step")
        l.step = v[0];
    else if (key == "duty") {
        l.duty = v[0];
        l.dutyEnd = v.size() > 1 ? v[1] : -1;
    } else if (key == "vibrato") {
        l.vibratoDepth = v[0];
        l.vibratoRate = v[1];
    } else if (key == "delay")
        l.delay = v[0];
    else if (key == "attack")
        l.attack = v[0];
    else if (key == "hold")
        l.hold = v[0];
    else if (key == "decay")
        l.decay = v[0];
    else if (key == "punch")
        l.punch = v[0];
    else if (key == "volume")
        l.volume = v[0];
    else if (key == "lowpass") {
        l.lowpass = v[0];
        l.lowpassEnd = v.size() > 1 ? v[1] : -1;
    } else if (key == "highpass")
        l.highpass = v[0];
}

// Envelope level at t seconds into the layer's own time (after its delay).
double Envelope(const EffectLayer& l, double t)
{
    // The stages are tested in order, each taking its own duration off t before the next. With
    // attack 0.002, hold 0.02 and punch 0.5, the level climbs to 1 in 2 ms, jumps to 1.5, slides
    // back to 1.0 by 22 ms and then decays.
    if (t < 0)
        return 0;
    if (t < l.attack)
        return t / l.attack;
    t -= l.attack;
    // A hold of 0 fails this test for any t left here, so the division by l.hold is never reached
    // with zero.
    if (t < l.hold)
        return 1.0 + l.punch * (1.0 - t / l.hold);
    t -= l.hold;
    if (t < l.decay) {
        double x = 1.0 - t / l.decay;
        return x * x;  // quadratic fall: quick at first, soft tail, ends exactly at 0
    }
    return 0;
}

// Value between from and to at a fraction of the way, held at the end value once the fraction
// passes 1. The exponential form covers equal ratios in equal times: 8000 to 500 is at 2000
// halfway, where the linear form gives 4250.
double Sweep(double from, double to, double fraction, bool linear)
{
    if (to < 0)
        return from;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // A ratio needs both ends above zero, so a sweep that starts or ends at 0 falls back to the
    // straight line.
    if (linear || from <= 0 || to <= 0)
        return from + (to - from) * fraction;
    return from * std::pow(to / from, fraction);
}

}  // namespace

// Reads line by line: 'peak' belongs to the whole effect, 'layer' opens a new layer, and other
// keys change the newest layer. On failure the effect may be left partly filled, so callers must
// not use it after false.
bool ParseEffect(const std::string& path, EffectSource& effect, std::string& error)
{
    std::vector<SourceLine> lines;
    std::string unread;
    if (!ReadSourceLines(path, lines, unread)) {
        error = path + ": cannot read: " + unread;
        return false;
    }
    // Starting from a fresh object keeps layers of an earlier parse out of this one.
    effect = EffectSource();
    for (const SourceLine& line : lines) {
        auto fail = [&](const std::string& why) {
            error = path + ":" + std::to_string(line.number) + ": " + why;
            return false;
        };
        const std::string& key = line.words[0];
        if (key == "layer") {
            if (line.words.size() != 1)
                return fail("'layer' takes nothing after it");
            effect.layers.emplace_back();
            continue;
        }
        if (key == "peak") {
            double v;
            if (line.words.size() != 2 || !ParseNumber(line.words[1], v) || v <= 0 || v >= 1)
                return fail("'peak' takes one level between 0 and 1");
            effect.peak = v;
            continue;
        }
        if (effect.layers.empty())
            return fail("'" + key + "' before the first 'layer'");
        // Fetched anew for each line, because adding a layer can move the vector's storage and
        // leave an older reference dangling.
        EffectLayer& layer = effect.layers.back();
        if (key == "wave") {
            if (line.words.size() != 2 || !ParseWave(line.words[1], layer.wave))
                return fail("'wave' takes square, triangle, saw, sine or noise");
            continue;
        }
        if (key == "curve") {
            if (line.words.size() != 2 || (line.words[1] != "linear" && line.words[1] != "exp"))
                return fail("'curve' takes linear or exp");
            layer.linearSweep = line.words[1] == "linear";
            continue;
        }
        auto range = kLayerKeys.find(key);
        if (range == kLayerKeys.end())
            return fail("unknown key '" + key + "'");
        std::vector<double> values;
        for (size_t i = 1; i < line.words.size(); ++i) {
            double v;
            if (!ParseNumber(line.words[i], v))
                return fail("'" + line.words[i] + "' is not a number");
            values.push_back(v);
        }
        int n = static_cast<int>(values.size());
        if (n < range->second.first || n > range->second.second)
            return fail("'" + key + "' takes " + std::to_string(range->second.first) + " to " +
                        std::to_string(range->second.second) + " numbers");
        ApplyKey(layer, key, values);
    }
    if (effect.layers.empty()) {
        error = path + ": no layers";
        return false;
    }
    // Checked after the last line because the keys may come in any order. Envelope divides by
    // attack and decay, and RenderEffect divides by step. The sweep time needs no check, since
    // zero or less means the whole layer there.
    for (const EffectLayer& l : effect.layers) {
        if (l.attack <= 0 || l.decay <= 0 || l.hold < 0 || l.delay < 0 || l.step <= 0) {
            error = path + ": attack, decay and step must be above 0, hold and delay not below 0";
            return false;
        }
    }
    return true;
}

// Renders each layer from its own delay, adds it into one buffer, and scales the sum at the end.
// Layer volumes therefore set only the balance between layers; the final loudness comes from the
// effect's peak.
std::vector<float> RenderEffect(const EffectSource& effect, int rate)
{
    double length = 0;
    for (const EffectLayer& l : effect.layers)
        length = std::max(length, l.Length());
    // The length is rounded up with one sample to spare. A single default layer lasts 0.122 s,
    // which at a rate of 44100 is 5380.2, so the buffer holds 5382 samples.
    std::vector<float> out(static_cast<size_t>(std::ceil(length * rate)) + 1, 0.0f);
    uint32_t seed = 1;
    for (const EffectLayer& l : effect.layers) {
        // Oscillator and filters are made anew per layer, so no phase or filter state leaks
        // between them. Seeds count up from 1 in layer order, which makes them differ between
        // layers yet repeat from run to run.
        Oscillator osc(l.wave, seed++);
        OnePole low;
        HighPass high;
        size_t start = static_cast<size_t>(l.delay * rate);
        size_t count = static_cast<size_t>(std::ceil((l.Length() - l.delay) * rate));
        double sweepTime = l.sweep > 0 ? l.sweep : l.Length() - l.delay;
        for (size_t i = 0; i < count && start + i < out.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            double f = Sweep(l.freq, l.freqEnd, t / sweepTime, l.linearSweep);
            if (!l.steps.empty()) {
                // The last offset is held once the list runs out. With step 0.05 and steps 0 4 7,
                // t = 0.12 gives index 2, so the pitch is 7 semitones up, about 1.5 times f.
                size_t k = std::min(l.steps.size() - 1, static_cast<size_t>(t / l.step));
                f *= std::pow(2.0, l.steps[k] / 12.0);
            }
            if (l.vibratoDepth > 0)
                f *= std::pow(2.0, l.vibratoDepth / 12.0 *
                                       std::sin(2 * 3.14159265358979 * l.vibratoRate * t));
            // Duty and low-pass sweeps span the whole layer after its delay; only the frequency
            // follows the 'sweep' time.
            double duty = Sweep(l.duty, l.dutyEnd, t / (l.Length() - l.delay), true);
            float s = osc.Next(static_cast<float>(f), static_cast<float>(duty), rate);
            double cutoff = Sweep(l.lowpass, l.lowpassEnd, t / (l.Length() - l.delay), false);
            s = low.Low(s, static_cast<float>(cutoff), rate);
            s = high.High(s, static_cast<float>(l.highpass), rate);
            // The envelope comes after the filters, so it shapes their output and the layer still
            // fades to nothing however they ring.
            out[start + i] += static_cast<float>(s * Envelope(l, t) * l.volume);
        }
    }
    float peak = 0;
    for (float s : out)
        peak = std::max(peak, std::fabs(s));
    // A silent effect stays silent instead of dividing by zero.
    if (peak > 0) {
        float gain = static_cast<float>(effect.peak) / peak;
        for (float& s : out)
            s *= gain;
    }
    return out;
}

}  // namespace covert_sound
