// music.cpp -- parsing and rendering the pattern sources.
//
// Seamless loops: the song is rendered three times in a row and the middle copy is
// kept. Its start already carries the release tails and echoes of the copy before
// it, exactly as when the game loops the track, so the end joins the start without
// a click. The third copy is only there to measure that join.
#include "music.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "text_source.h"

namespace covert_sound {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kMostRepeats = 256;  // times a group plays in all

// Reads a letter, an optional # or b, one octave digit and an optional ':' with chord digits. The
// word must not be empty. Case is ignored for the letter, and a 'b' in second place is a flat, so
// "bb2" is B flat. On false the step may be half written, and the caller drops it.
bool ParseNote(const std::string& word, Step& step)
{
    // Semitones above C, indexed from A. An octave starts at C, which is why A and B hold the
    // largest values.
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    size_t i = 0;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    if (letter < 'A' || letter > 'G')
        return false;
    int semitone = kSemitone[letter - 'A'];
    ++i;
    if (i < word.size() && word[i] == '#') {
        ++semitone;
        ++i;
    } else if (i < word.size() && word[i] == 'b') {
        --semitone;
        ++i;
    }
    if (i >= word.size() || !std::isdigit(static_cast<unsigned char>(word[i])))
        return false;
    int octave = word[i] - '0';
    ++i;
    step.kind = Step::Note;
    // Follows MIDI numbering: C4 is 12 * 5 + 0 = 60 and A4 is 69. An accidental may cross the
    // octave without special care, as Cb4 gives 59.
    step.note = 12 * (octave + 1) + semitone;
    step.arp.clear();
    if (i < word.size()) {
        if (word[i] != ':' || i + 1 >= word.size())
            return false;
        // Each character is one hexadecimal offset in semitones, 0 to 15, so ":047" becomes 0, 4,
        // 7, a major chord played as an arpeggio.
        for (++i; i < word.size(); ++i) {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
            if (std::isdigit(static_cast<unsigned char>(c)))
                step.arp.push_back(c - '0');
            else if (c >= 'a' && c <= 'f')
                step.arp.push_back(10 + c - 'a');
            else
                return false;
        }
    }
    return true;
}

// Expands one channel line, with [ ... ]*N repeats, into steps.
bool ParseChannelWords(const std::vector<std::string>& words, size_t first, bool drumChannel,
                       const std::vector<Drum>& drums, std::vector<Step>& out, std::string& why)
{
    // A stack of positions in out, one for each '[' still open. They are absolute, because out may
    // already hold steps from earlier lines of the same channel. A group has to close on the line
    // where it opened.
    std::vector<size_t> groupStarts;
    for (size_t w = first; w < words.size(); ++w) {
        std::string word = words[w];
        // Several brackets may lead one word, and a bracket may stand alone; the word is then
        // empty and adds no step.
        while (!word.empty() && word[0] == '[') {
            groupStarts.push_back(out.size());
            word.erase(0, 1);
        }
        std::string closes;
        size_t bracket = word.find(']');
        // Splits "C4]*4" into the note "C4" and the close "]*4". The note must be added before the
        // close is handled, or it would miss the repeats of its own group.
        if (bracket != std::string::npos) {
            closes = word.substr(bracket);
            word.erase(bracket);
        }
        // A "|" takes up no row, so it can mark bars for the reader without changing the timing.
        if (!word.empty() && word != "|") {
            Step step;
            if (word == "-") {
                step.kind = Step::Hold;
            } else if (word == ".") {
                step.kind = Step::Rest;
            } else if (drumChannel) {
                // Each letter in the word is a separate drum struck on the same row. They are
                // checked against the drums read so far, so a drum has to be defined above the
                // pattern that uses it. RenderMusic relies on this check when it looks letters up.
                for (char c : word) {
                    bool known = std::any_of(drums.begin(), drums.end(),
                                             [c](const Drum& d) { return d.letter == c; });
                    if (!known) {
                        why = std::string("unknown drum '") + c + "'";
                        return false;
                    }
                }
                step.kind = Step::Note;
                step.drums = word;
            } else if (!ParseNote(word, step)) {
                why = "'" + word + "' is not a note (C4, F#3, Bb2, C4:047), '-' or '.'";
                return false;
            }
            out.push_back(step);
        }
        // Each ']' may carry a repeat count: ']*4' plays the group four times in all.
        size_t i = 0;
        // Closes are taken left to right, innermost group first. The limit applies to each group
        // by itself and nested counts multiply: "[[C4]*4]*4" first makes 4 steps, then 16.
        while (i < closes.size()) {
            if (closes[i] != ']') {
                why = "bad group close '" + closes + "'";
                return false;
            }
            ++i;
            int count = 1;
            if (i < closes.size() && closes[i] == '*') {
                size_t j = i + 1;
                while (j < closes.size() && std::isdigit(static_cast<unsigned char>(closes[j])))
                    ++j;
                if (j == i + 1) {
                    why = "'*' needs a count";
                    return false;
                }
                const std::string digits = closes.substr(i + 1, j - i - 1);
                // Compared as text first: the digits may be far too many for any integer.
                count = digits.size() > 3 ? 0 : std::stoi(digits);
                if (count < 1 || count > kMostRepeats) {
                    why = "a repeat count is 1 to " + std::to_string(kMostRepeats) + ", not '" +
                          digits.substr(0, 20) + (digits.size() > 20 ? "...'" : "'");
                    return false;
                }
                i = j;
            }
            if (groupStarts.empty()) {
                why = "']' without '['";
                return false;
            }
            size_t start = groupStarts.back();
            groupStarts.pop_back();
            // Copied out first, because inserting a vector's own range into itself would use
            // iterators that the growth invalidates. The group is already present once, so the
            // loop adds count - 1 copies: "[C4 -]*3" adds two and ends with six steps.
            std::vector<Step> group(out.begin() + static_cast<long>(start), out.end());
            for (int k = 1; k < count; ++k)
                out.insert(out.end(), group.begin(), group.end());
        }
    }
    if (!groupStarts.empty()) {
        why = "'[' without ']'";
        return false;
    }
    return true;
}

// A prefix test, so "drums" and "drums2" are both drum channels. ParseInstrument refuses such
// names, which keeps the two kinds of channel apart.
bool IsDrumChannel(const std::string& name)
{
    return name.rfind("drums", 0) == 0;
}

// "pad/2" is a second channel played by instrument "pad", for chords.
std::string InstrumentOf(const std::string& channel)
{
    // With no '/' in the name, find gives npos and substr returns the whole name.
    return channel.substr(0, channel.find('/'));
}

struct KeySpec {
    int least, most;
};

// Takes numbers greedily from position at, stopping at the first word that is not one, at the
// limit, or at the end of the line. It leaves at on the next key. This is how optional numbers
// work: in "vibrato 0.3 5 lowpass 2000" the first key takes two and stops at "lowpass".
bool ReadNumbers(const SourceLine& line, size_t& at, int least, int most, std::vector<double>& v,
                 std::string& why)
{
    v.clear();
    double x;
    while (at < line.words.size() && static_cast<int>(v.size()) < most &&
           ParseNumber(line.words[at], x)) {
        v.push_back(x);
        ++at;
    }
    // Stepping back over the numbers taken, and one more, lands on the key for the message. This
    // holds only if the caller passed at just past its key.
    if (static_cast<int>(v.size()) < least) {
        why =
            "'" + line.words[at - v.size() - 1] + "' needs " + std::to_string(least) + " number(s)";
        return false;
    }
    return true;
}

// The line is a name, a wave, then keys in any order, each followed by its numbers. Keys left out
// keep the value inst came with, and a repeated key replaces the earlier one.
bool ParseInstrument(const SourceLine& line, Instrument& inst, std::string& why)
{
    if (line.words.size() < 3) {
        why = "inst NAME WAVE [key numbers]...";
        return false;
    }
    inst.name = line.words[1];
    // InstrumentOf cuts a channel name at '/', and IsDrumChannel claims the 'drums' prefix, so an
    // instrument with such a name could not be reached from a pattern.
    if (IsDrumChannel(inst.name) || inst.name.find('/') != std::string::npos) {
        why = "instrument names must not begin with 'drums' or hold '/'";
        return false;
    }
    if (!ParseWave(line.words[2], inst.wave)) {
        why = "unknown wave '" + line.words[2] + "'";
        return false;
    }
    size_t at = 3;
    std::vector<double> v;
    while (at < line.words.size()) {
        // Moves past the key before its numbers are read, as ReadNumbers expects.
        std::string key = line.words[at++];
        if (key == "duty") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            inst.duty = v[0];
        } else if (key == "pwm") {
            if (!ReadNumbers(line, at, 2, 2, v, why))
                return false;
            inst.pwmDepth = v[0];
            inst.pwmRate = v[1];
        } else if (key == "vol") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            inst.volume = v[0];
        } else if (key == "adsr") {
            // The third number is a level relative to the attack's top of 1, while the other three
            // are seconds.
            if (!ReadNumbers(line, at, 4, 4, v, why))
                return false;
            inst.attack = v[0];
            inst.decay = v[1];
            inst.sustain = v[2];
            inst.release = v[3];
        } else if (key == "vibrato") {
            if (!ReadNumbers(line, at, 2, 3, v, why))
                return false;
            inst.vibratoDepth = v[0];
            inst.vibratoRate = v[1];
            inst.vibratoDelay = v.size() > 2 ? v[2] : 0;
        } else if (key == "lowpass") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            inst.lowpass = v[0];
        } else if (key == "detune") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            inst.detune = v[0];
        } else if (key == "octave") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            // Whole octaves only: the cast drops a fraction, so 1.5 acts as 1.
            inst.octave = static_cast<int>(v[0]);
        } else {
            why = "unknown instrument key '" + key + "'";
            return false;
        }
    }
    // RenderNote divides by all three times. The test comes after the loop so that it also covers
    // values that no key set.
    if (inst.attack <= 0 || inst.decay <= 0 || inst.release <= 0) {
        why = "attack, decay and release must be above 0";
        return false;
    }
    return true;
}

// Same layout as an instrument line, but the name is a single character, since ParseChannelWords
// splits drum words into characters. The refused ones already mean rest, hold, group or bar in a
// channel line.
bool ParseDrum(const SourceLine& line, Drum& drum, std::string& why)
{
    if (line.words.size() < 3 || line.words[1].size() != 1 || line.words[1] == "." ||
        line.words[1] == "-" || line.words[1] == "[" || line.words[1] == "]" ||
        line.words[1] == "|") {
        why = "drum LETTER WAVE [key numbers]... (one letter, not . - [ ] |)";
        return false;
    }
    drum.letter = line.words[1][0];
    if (!ParseWave(line.words[2], drum.wave)) {
        why = "unknown wave '" + line.words[2] + "'";
        return false;
    }
    size_t at = 3;
    std::vector<double> v;
    while (at < line.words.size()) {
        std::string key = line.words[at++];
        if (key == "vol") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            drum.volume = v[0];
        } else if (key == "freq") {
            if (!ReadNumbers(line, at, 1, 2, v, why))
                return false;
            drum.freq = v[0];
            drum.freqEnd = v.size() > 1 ? v[1] : -1;
        } else if (key == "sweep") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            drum.sweep = v[0];
        } else if (key == "decay") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            drum.decay = v[0];
        } else if (key == "tone") {
            if (!ReadNumbers(line, at, 2, 3, v, why))
                return false;
            drum.toneFreq = v[0];
            // The level is the last number in both forms. "tone 180 0.5" is a steady 180 Hz at
            // level 0.5, and "tone 180 60 0.5" falls from 180 to 60 Hz at that level.
            if (v.size() == 3) {
                drum.toneEnd = v[1];
                drum.toneLevel = v[2];
            } else {
                drum.toneEnd = -1;
                drum.toneLevel = v[1];
            }
        } else if (key == "lowpass") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            drum.lowpass = v[0];
        } else if (key == "highpass") {
            if (!ReadNumbers(line, at, 1, 1, v, why))
                return false;
            drum.highpass = v[0];
        } else {
            why = "unknown drum key '" + key + "'";
            return false;
        }
    }
    // RenderDrum divides by decay, and also uses it as the sweep time when none is given.
    if (drum.decay <= 0) {
        why = "decay must be above 0";
        return false;
    }
    return true;
}

// Exponential sweep that holds its end value after fraction 1: 200 to 50 is at 100 halfway. An end
// of zero or less means no sweep.
double Sweep(double from, double to, double fraction)
{
    if (to <= 0 || from <= 0)
        return from;
    fraction = std::clamp(fraction, 0.0, 1.0);
    return from * std::pow(to / from, fraction);
}

// Adds one note to mix, beginning at sample start: gate samples while it is held, then the
// release. Adding rather than writing lets a tail ring on under the next note. Samples past the
// end of mix are dropped.
void RenderNote(const Instrument& inst, const Step& step, int transpose, double arpRate,
                size_t start, size_t gate, uint32_t seed, int rate, std::vector<float>& mix)
{
    Oscillator osc(inst.wave, seed);
    // Runs only when the instrument has a detune. It gets a seed of its own, different from the
    // first oscillator's.
    Oscillator second(inst.wave, seed ^ 0x5bd1e995u);
    OnePole low;
    double releaseSamples = inst.release * rate;
    size_t total = gate + static_cast<size_t>(std::ceil(releaseSamples));
    // Everything is summed in semitones before the conversion to Hz: note 60 with transpose -5 and
    // octave 1 gives 67.
    double base = step.note + transpose + 12 * inst.octave;
    // Remembers the level actually reached, so the release continues from there without a jump. If
    // a 0.1 s attack is cut off after 0.05 s, the fall starts near 0.5, not at the sustain level.
    double levelAtGateEnd = 0;
    for (size_t i = 0; i < total && start + i < mix.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double level;
        if (i < gate) {
            // After the attack the level drops in a straight line from 1 to sustain; with sustain
            // 0.6 it is 0.8 halfway through the decay.
            if (t < inst.attack)
                level = t / inst.attack;
            else if (t < inst.attack + inst.decay)
                level = 1.0 - (1.0 - inst.sustain) * (t - inst.attack) / inst.decay;
            else
                level = inst.sustain;
            levelAtGateEnd = level;
        } else {
            // Runs from 1 towards 0 over the release. Squared, it leaves a quarter of the starting
            // level at the halfway point.
            double x = 1.0 - (i - gate) / releaseSamples;
            level = levelAtGateEnd * x * x;
        }
        double note = base;
        // Cycles through the offsets from the start of the note. At 50 steps per second with three
        // offsets, t = 0.05 gives 2.5, cut to 2, so the third one sounds.
        if (!step.arp.empty())
            note += step.arp[static_cast<size_t>(t * arpRate) % step.arp.size()];
        // Measuring from the end of the delay starts the sine at zero, so the pitch bends away
        // smoothly instead of jumping.
        if (inst.vibratoDepth > 0 && t > inst.vibratoDelay)
            note +=
                inst.vibratoDepth * std::sin(kTwoPi * inst.vibratoRate * (t - inst.vibratoDelay));
        float f = NoteFrequency(static_cast<float>(note));
        double duty = inst.duty + inst.pwmDepth * std::sin(kTwoPi * inst.pwmRate * t);
        float s = osc.Next(f, static_cast<float>(duty), rate);
        // Detune is in cents, 1200 to the octave. The two oscillators are averaged, not summed, so
        // the pair peaks no higher than one alone.
        if (inst.detune != 0) {
            float f2 = f * static_cast<float>(std::pow(2.0, inst.detune / 1200.0));
            s = 0.5f * (s + second.Next(f2, static_cast<float>(duty), rate));
        }
        s = low.Low(s, static_cast<float>(inst.lowpass), rate);
        mix[start + i] += static_cast<float>(s * level * inst.volume);
    }
}

// Adds one hit to mix: the drum's own wave through the filters, plus an optional sine, both under
// one falling envelope. A hit always runs its full decay, since holds do not apply to drums.
void RenderDrum(const Drum& d, size_t start, uint32_t seed, int rate, std::vector<float>& mix)
{
    Oscillator osc(d.wave, seed);
    Oscillator tone(Wave::Sine, seed);
    OnePole low;
    HighPass high;
    size_t total = static_cast<size_t>(std::ceil(d.decay * rate));
    // Without a sweep time the pitch moves over the whole hit.
    double sweepTime = d.sweep > 0 ? d.sweep : d.decay;
    for (size_t i = 0; i < total && start + i < mix.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double x = 1.0 - t / d.decay;
        // Cubed for a sharper fall than a note's release: halfway through the decay an eighth of
        // the level is left.
        double level = x * x * x;
        if (i < 22)
            level *= i / 22.0;  // 1 ms attack keeps the hit from clicking
        float s = osc.Next(static_cast<float>(Sweep(d.freq, d.freqEnd, t / sweepTime)), 0.5f, rate);
        s = low.Low(s, static_cast<float>(d.lowpass), rate);
        s = high.High(s, static_cast<float>(d.highpass), rate);
        // Added after the filters, so low-pass and high-pass shape only the main wave and the sine
        // keeps its full body. It shares the sweep time but has its own end frequency.
        if (d.toneLevel > 0)
            s += static_cast<float>(d.toneLevel) *
                 tone.Next(static_cast<float>(Sweep(d.toneFreq, d.toneEnd, t / sweepTime)), 0.5f,
                           rate);
        mix[start + i] += static_cast<float>(s * level * d.volume);
    }
}

}  // namespace

// Works in two states: inside a pattern every line is a channel line until 'end', and outside it
// each line is a setting or a definition. Instruments and drums must therefore stand above the
// patterns that use them. After false, music may be partly filled and must not be rendered.
bool ParseMusic(const std::string& path, MusicSource& music, std::string& error)
{
    std::vector<SourceLine> lines;
    std::string unread;
    if (!ReadSourceLines(path, lines, unread)) {
        error = path + ": cannot read: " + unread;
        return false;
    }
    music = MusicSource();
    // Points into music.patterns while a pattern is being read. It stays valid because patterns
    // are added only when open is null, so the vector cannot grow under it.
    Pattern* open = nullptr;
    // Keeps the source line beside the entries so that errors found after the main loop can still
    // give its number.
    std::vector<std::pair<SourceLine, std::vector<std::string>>> songLines;
    for (const SourceLine& line : lines) {
        std::string why;
        auto fail = [&](const std::string& what) {
            error = path + ":" + std::to_string(line.number) + ": " + what;
            return false;
        };
        const std::string& key = line.words[0];
        if (open) {
            if (key == "end") {
                if (line.words.size() != 1)
                    return fail("'end' takes nothing after it");
                // The longest channel sets the length, so it has to be known before any channel
                // can be filled up in the second pass.
                for (auto& [name, steps] : open->channels)
                    open->length = std::max(open->length, static_cast<int>(steps.size()));
                for (auto& [name, steps] : open->channels) {
                    // A shorter line repeats to fill the pattern when it divides its length.
                    int n = static_cast<int>(steps.size());
                    // With 16 rows as the longest, a channel of 4 is played four times, while one
                    // of 6 is refused. Testing for 0 first keeps the remainder from dividing by
                    // zero.
                    if (n == 0 || open->length % n != 0)
                        return fail("channel '" + name + "' has " + std::to_string(n) +
                                    " rows, which does not divide the pattern's " +
                                    std::to_string(open->length));
                    // A copy, because inserting steps into itself would invalidate the source
                    // iterators.
                    std::vector<Step> unit = steps;
                    while (static_cast<int>(steps.size()) < open->length)
                        steps.insert(steps.end(), unit.begin(), unit.end());
                }
                open = nullptr;
                continue;
            }
            bool drumChannel = IsDrumChannel(key);
            // Only the part before '/' has to be a defined instrument, so "pad/2" passes when
            // "pad" exists.
            if (!drumChannel &&
                std::none_of(music.instruments.begin(), music.instruments.end(),
                             [&](const Instrument& i) { return i.name == InstrumentOf(key); }))
                return fail("'" + key + "' is neither an instrument nor a drums channel");
            // Holds each channel once, in order of first appearance across all patterns.
            // RenderMusic derives its seeds from this position, so reordering channels can change
            // how noise sounds.
            if (std::find(music.channelOrder.begin(), music.channelOrder.end(), key) ==
                music.channelOrder.end())
                music.channelOrder.push_back(key);
            // A channel may be written over several lines; they join in order.
            if (!ParseChannelWords(line.words, 1, drumChannel, music.drums, open->channels[key],
                                   why))
                return fail(why);
            continue;
        }
        double v = 0;
        // Accepts exactly one number within the inclusive limits and leaves it in v for the branch
        // that called.
        auto number = [&](double least, double most) {
            return line.words.size() == 2 && ParseNumber(line.words[1], v) && v >= least &&
                   v <= most;
        };
        if (key == "title")
            continue;
        if (key == "tempo") {
            if (!number(20, 400))
                return fail("'tempo' takes beats per minute, 20-400");
            music.tempo = v;
        } else if (key == "rows") {
            if (!number(1, 16))
                return fail("'rows' takes rows per beat, 1-16");
            music.rowsPerBeat = static_cast<int>(v);
        } else if (key == "swing") {
            if (!number(0, 0.9))
                return fail("'swing' takes 0-0.9");
            music.swing = v;
        } else if (key == "arp") {
            if (!number(1, 100))
                return fail("'arp' takes steps per second, 1-100");
            music.arpRate = v;
        } else if (key == "peak") {
            if (!number(0.05, 0.95))
                return fail("'peak' takes 0.05-0.95");
            music.peak = v;
        } else if (key == "quality") {
            if (!number(-0.1, 1))
                return fail("'quality' takes -0.1 to 1");
            music.quality = v;
        } else if (key == "echo") {
            double d, f, m;
            // Feedback stops at 0.8 so that each repeat is weaker than the last and the echo dies
            // out. The delay must be above 0; a song without echo leaves the line out.
            if (line.words.size() != 4 || !ParseNumber(line.words[1], d) ||
                !ParseNumber(line.words[2], f) || !ParseNumber(line.words[3], m) || d <= 0 ||
                d > 2 || f < 0 || f > 0.8 || m < 0 || m > 1)
                return fail(
                    "'echo' takes delay seconds (up to 2), feedback (up to 0.8) and mix (0-1)");
            music.echoDelay = d;
            music.echoFeedback = f;
            music.echoMix = m;
        } else if (key == "inst") {
            Instrument inst;
            if (!ParseInstrument(line, inst, why))
                return fail(why);
            music.instruments.push_back(inst);
        } else if (key == "drum") {
            Drum drum;
            if (!ParseDrum(line, drum, why))
                return fail(why);
            music.drums.push_back(drum);
        } else if (key == "pattern") {
            if (line.words.size() != 2)
                return fail("'pattern' takes one name");
            // Song entries find patterns by name and take the first match, so a second one of the
            // same name would never play.
            for (const Pattern& p : music.patterns)
                if (p.name == line.words[1])
                    return fail("pattern '" + line.words[1] + "' defined twice");
            music.patterns.emplace_back();
            music.patterns.back().name = line.words[1];
            open = &music.patterns.back();
        } else if (key == "song") {
            songLines.push_back(
                {line, std::vector<std::string>(line.words.begin() + 1, line.words.end())});
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    if (open) {
        error = path + ": pattern '" + open->name + "' has no 'end'";
        return false;
    }
    // Song entries are read last so that they may name patterns defined after them.
    for (auto& [line, entries] : songLines) {
        for (const std::string& entry : entries) {
            // "A-5" splits into the name "A" and the number "-5", with the sign kept on the
            // number. Without a sign, substr takes the whole entry and the transpose keeps its
            // default.
            size_t sign = entry.find_first_of("+-");
            std::string name = entry.substr(0, sign);
            SongEntry e;
            if (sign != std::string::npos) {
                double t;
                if (!ParseNumber(entry.substr(sign), t)) {
                    error = path + ":" + std::to_string(line.number) + ": bad transpose in '" +
                            entry + "'";
                    return false;
                }
                e.transpose = static_cast<int>(t);
            }
            auto it = std::find_if(music.patterns.begin(), music.patterns.end(),
                                   [&](const Pattern& p) { return p.name == name; });
            if (it == music.patterns.end()) {
                error = path + ":" + std::to_string(line.number) + ": no pattern '" + name + "'";
                return false;
            }
            // Stored as an index, which stays meaningful when the MusicSource is copied, as a
            // pointer would not.
            e.pattern = static_cast<int>(it - music.patterns.begin());
            music.song.push_back(e);
        }
    }
    // Also catches a 'song' line that names no patterns. The renderer can then count on at least
    // one entry.
    if (music.song.empty()) {
        error = path + ": no 'song' line";
        return false;
    }
    return true;
}

// Length of one pass through the song. 64 rows at tempo 120 with 4 rows per beat last 64 * 60 /
// 480 = 8 seconds. Swing plays no part, as it shifts rows without adding time.
double MusicLoopSeconds(const MusicSource& music)
{
    double rows = 0;
    for (const SongEntry& e : music.song)
        rows += music.patterns[e.pattern].length;
    return rows * 60.0 / (music.tempo * music.rowsPerBeat);
}

// Seconds to leave for sound that runs past the last row: the longest release or drum decay plus
// 0.1, but at least 2. A release of 3 gives 3.1.
double MusicLongestTail(const MusicSource& music)
{
    double longestTail = 2.0;
    for (const Instrument& i : music.instruments)
        longestTail = std::max(longestTail, i.release + 0.1);
    for (const Drum& d : music.drums)
        longestTail = std::max(longestTail, d.decay + 0.1);
    return longestTail;
}

// Expects a source that ParseMusic accepted, and does not check names or indexes again. Channels
// are added into one long mix, echo and filter run over all of it, and only then is the middle
// copy cut out and scaled.
RenderedLoop RenderMusic(const MusicSource& music, int rate)
{
    const double rowSeconds = 60.0 / (music.tempo * music.rowsPerBeat);
    int rows = 0;
    for (const SongEntry& e : music.song)
        rows += music.patterns[e.pattern].length;
    // Rounded once for the whole loop, so the copies lie exactly the same number of samples apart
    // and can be compared one to one.
    const size_t loopSamples = static_cast<size_t>(std::llround(rows * rowSeconds * rate));
    auto rowStart = [&](int r) {  // sample offset of row r within one loop
        // Odd rows come late by the swing share of a row. With rows of 0.125 s and swing 0.5, row
        // 3 starts at 3.5 * 0.125 = 0.4375 s. Each start is worked out from zero, so rounding does
        // not add up along the song.
        double t = (r + (r % 2 ? music.swing : 0.0)) * rowSeconds;
        return static_cast<size_t>(std::llround(t * rate));
    };

    const double longestTail = MusicLongestTail(music);
    std::vector<float> mix(3 * loopSamples + static_cast<size_t>(longestTail * rate), 0.0f);

    for (size_t c = 0; c < music.channelOrder.size(); ++c) {
        const std::string& name = music.channelOrder[c];
        // Flatten the channel over the whole song, with each row's transpose.
        std::vector<Step> steps;
        std::vector<int> transposes;
        for (const SongEntry& e : music.song) {
            const Pattern& p = music.patterns[e.pattern];
            auto it = p.channels.find(name);
            for (int r = 0; r < p.length; ++r) {
                // A pattern that lacks this channel still adds a default step for each row, which
                // keeps every channel aligned with the song's rows.
                steps.push_back(it == p.channels.end() ? Step() : it->second[r]);
                transposes.push_back(e.transpose);
            }
        }
        const int n = static_cast<int>(steps.size());
        if (IsDrumChannel(name)) {
            for (int loop = 0; loop < 3; ++loop)
                for (int r = 0; r < n; ++r)
                    if (steps[r].kind == Step::Note)
                        for (size_t k = 0; k < steps[r].drums.size(); ++k) {
                            const Drum* d = nullptr;
                            // The search runs to the end, so when a letter is defined twice the
                            // later drum is used. One is always found, since ParseChannelWords
                            // refused unknown letters.
                            for (const Drum& candidate : music.drums)
                                if (candidate.letter == steps[r].drums[k])
                                    d = &candidate;
                            // Made from channel, row and place in the word, but not from the loop
                            // number. All three copies thus get the same seeds; otherwise noise
                            // would differ between them and spoil the join.
                            uint32_t seed = static_cast<uint32_t>((c * 7919 + r) * 31 + k + 1);
                            RenderDrum(*d, loop * loopSamples + rowStart(r), seed, rate, mix);
                        }
            continue;
        }
        const Instrument* inst = nullptr;
        for (const Instrument& i : music.instruments)
            if (i.name == InstrumentOf(name))
                inst = &i;
        for (int loop = 0; loop < 3; ++loop) {
            for (int r = 0; r < n; ++r) {
                if (steps[r].kind != Step::Note)
                    continue;
                // The note lasts through the holds that follow it, wrapping into the next loop.
                int end = r + 1;
                // end may run past n, and the remainder wraps it to the song's start; it stops
                // after one full loop at most. With 16 rows, a note on row 14 and holds on 15, 0
                // and 1, end becomes 18.
                while (end < r + n && steps[end % n].kind == Step::Hold)
                    ++end;
                size_t start = loop * loopSamples + rowStart(r);
                // end / n is 1 once the note crosses into the next copy. For end = 18 of 16 rows,
                // the stop is row 2 of the following loop.
                size_t stop = (loop + end / n) * loopSamples + rowStart(end % n);
                // As with drums, the loop number is left out so that the copies match.
                uint32_t seed = static_cast<uint32_t>(c * 7919 + r + 1);
                RenderNote(*inst, steps[r], transposes[r], music.arpRate, start, stop - start, seed,
                           rate, mix);
            }
        }
    }

    // Done on the full mix, so the middle copy receives echoes from the first. A single sample of
    // 1 with feedback 0.5 and mix 0.4 comes back as 0.4, 0.2, 0.1, one delay apart.
    if (music.echoDelay > 0 && music.echoMix > 0) {
        size_t delay = static_cast<size_t>(music.echoDelay * rate);
        std::vector<float> line(mix.size(), 0.0f);
        for (size_t i = 0; i < mix.size(); ++i) {
            float fed = i >= delay ? line[i - delay] : 0.0f;
            // Must read mix[i] before the next statement adds the echo to it, or the echoed sound
            // would be fed into the line a second time.
            line[i] = mix[i] + static_cast<float>(music.echoFeedback) * fed;
            mix[i] += static_cast<float>(music.echoMix) * fed;
        }
    }
    // Removes any constant offset, which pulse waves can carry. It runs from the very first sample
    // so that its state has built up before the middle copy begins; filtering the cut piece alone
    // would start from rest and break the join.
    HighPass dcBlock;
    for (float& s : mix)
        s = dcBlock.High(s, 12.0f, rate);

    RenderedLoop out;
    out.samples.assign(mix.begin() + static_cast<long>(loopSamples),
                       mix.begin() + static_cast<long>(2 * loopSamples));
    float peak = 0;
    for (float s : out.samples)
        peak = std::max(peak, std::fabs(s));
    // The third copy is what would follow if the song simply played on, while a looping player
    // returns to the start of the middle one. The largest difference between the two, as a share
    // of the peak, is the error; 0 means a perfect join.
    double worst = 0;
    for (size_t i = 0; i < loopSamples; ++i)
        worst = std::max(worst,
                         static_cast<double>(std::fabs(mix[2 * loopSamples + i] - out.samples[i])));
    out.continuationError = peak > 0 ? worst / peak : 0;
    // Scaling waits until the comparison is done, because mix itself is never scaled and the two
    // would no longer match. Silence skips it to avoid dividing by zero.
    if (peak > 0) {
        float gain = static_cast<float>(music.peak) / peak;
        for (float& s : out.samples)
            s *= gain;
    }
    return out;
}

}  // namespace covert_sound
