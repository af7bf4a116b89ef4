// stream_check.h -- what the game's mixer should have sent to the audio device, rebuilt
// from a run's trace and the sound files, compared with what the device received; and
// how far each message's speech stands above the music under it.
#pragma once

#include <string>

namespace covert_sound {

struct StreamLimits {
    long maxClipped = 0;  // samples at full scale the stream may hold
    // The device ran at another rate and the stream was resampled back to 22050 Hz mono
    // (SDL 1.2's compatibility library over SDL 2): the callbacks sit on a grid of unknown
    // phase, the device keeps real time, and the stream is compared by level, not sample
    // for sample.
    bool resampled = false;
};

// STREAM: the raw device stream (signed 16-bit, machine order, 22050 Hz mono), e.g. SDL's
// disk audio driver's file; TRACE: the run's --trace JSON lines; DATA: the data directory
// the run played. Prints the figures, a "FAIL:" line per fault; 0 when there is none.
int CheckStream(const std::string& stream, const std::string& trace, const std::string& data,
                const StreamLimits& limits);

// Every message clip (eN.wav, N >= 20) against the message music under it (5.ogg from where
// the clip starts), over the clip's voiced 20 ms frames. Prints one line a clip; 0 when
// every margin is at least minDb.
int SpeechMargins(const std::string& data, double minDb);

}  // namespace covert_sound
