// music.h -- looping music from pattern sources (content/music/*.mus).
//
// A song is a list of patterns; a pattern holds one line of row tokens per channel.
// Melodic channels are named after their instrument ("pad", or "pad/2" for a second
// voice of it); channels whose names begin with "drums" hold drum letters. content/music/README.md
// describes the format.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "synth.h"

namespace covert_sound {

struct Instrument {
    std::string name;
    Wave wave = Wave::Square;
    double duty = 0.5;
    double pwmDepth = 0, pwmRate = 0;  // duty swing and its speed in Hz
    double volume = 0.3;
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.05;  // seconds, level
    double vibratoDepth = 0, vibratoRate = 5, vibratoDelay = 0;         // semitones, Hz, seconds
    double lowpass = 0;                                                 // Hz, 0 = off
    double detune = 0;  // cents of a second, equally loud oscillator; 0 = none
    int octave = 0;     // shifts every note of the instrument
};

struct Drum {
    char letter = 0;
    Wave wave = Wave::Noise;
    double volume = 0.3;
    double freq = 8000, freqEnd = -1, sweep = -1;      // Hz; sweep in seconds (< 0: the decay)
    double decay = 0.1;                                // seconds to silence
    double toneFreq = 0, toneEnd = -1, toneLevel = 0;  // an added sine body (snares, toms)
    double lowpass = 0, highpass = 0;
};

// One row of one channel.
struct Step {
    enum Kind { Rest, Hold, Note } kind = Rest;
    int note = 0;          // MIDI-style number; drums: unused
    std::vector<int> arp;  // semitone offsets cycled at the song's arp rate
    std::string drums;     // drum letters struck on this row
};

struct Pattern {
    std::string name;
    std::map<std::string, std::vector<Step>> channels;
    int length = 0;  // rows
};

struct SongEntry {
    int pattern = 0;
    int transpose = 0;  // semitones, melodic channels only
};

struct MusicSource {
    double tempo = 120;  // beats per minute
    int rowsPerBeat = 4;
    double swing = 0;     // odd rows start this fraction of a row late
    double arpRate = 30;  // arpeggio steps per second
    double echoDelay = 0, echoFeedback = 0, echoMix = 0;  // seconds, 0..1, 0..1
    double peak = 0.8;
    double quality = 0.4;  // Vorbis quality
    std::vector<Instrument> instruments;
    std::vector<Drum> drums;
    std::vector<Pattern> patterns;
    std::vector<SongEntry> song;
    std::vector<std::string> channelOrder;  // first appearance, fixes each channel's noise seeds
};

bool ParseMusic(const std::string& path, MusicSource& music, std::string& error);

struct RenderedLoop {
    std::vector<float> samples;    // exactly one loop, scaled to the song's peak
    double continuationError = 0;  // largest difference between the loop's start and what
                                   // really follows its end, relative to the peak
};
RenderedLoop RenderMusic(const MusicSource& music, int rate);
// The length of one loop in seconds, and the longest tail a note or drum leaves after it,
// as RenderMusic will make them: known before anything is rendered.
double MusicLoopSeconds(const MusicSource& music);
double MusicLongestTail(const MusicSource& music);

}  // namespace covert_sound
