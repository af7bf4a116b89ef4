// soft_mixer.h -- the handheld's own mixer: channel 0 and one looping music track into
// 16-bit mono at 22050 Hz, integer arithmetic only. It keeps what the game relies on
// from SDL_mixer: a clip started on channel 0 replaces the one playing there; channel 0
// and the music each carry a volume 0-128 that scales a sample by volume / 128
// (truncated toward zero, as SDL scales); the sum is clipped to 16 bits; the music
// loops without end and pauses where it stands. It runs when the device asks for
// samples, from the main loop: there are no threads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "device/music_codec.h"
#include "device/sound_file.h"

constexpr uint32_t kOutputRate = 22050;  // Hz, mono, signed 16-bit

// A WAV file's samples as the mixer plays them: mono, kOutputRate, signed 16-bit.
// 8-bit samples are unsigned, stereo pairs are averaged, other rates are resampled by
// linear interpolation. False when the file fails the checks of sound_file.h; else the
// file's facts (its clip length among them) in `facts`.
bool LoadClip(const std::string& path, std::vector<int16_t>& out, WavFacts& facts);

// What channel 0 plays: a sound file's samples as the mixer plays them. A long file
// already in the mixer's format (speech) is read from the file as it plays, a pass's
// worth at a time, so starting it costs no pass a long read; others are held in memory.
class Clip {
public:
    Clip() = default;
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    // False for a file that fails the checks of sound_file.h; `passes` is its clip length.
    bool Load(const std::string& path, uint64_t& passes);
    // Samples held in memory (tests).
    void Assign(std::vector<int16_t> samples);
    uint32_t Count() const { return count_; }
    bool Streamed() const { return fd_ >= 0; }
    // Samples [at, at + n) of the clip, n no more than are left. A file that can no
    // longer be read gives silence.
    void Read(uint32_t at, int16_t* out, uint32_t n);

private:
    void Close();

    std::vector<int16_t> memory_;
    int fd_ = -1;
    uint64_t dataOffset_ = 0;
    uint32_t count_ = 0;
};

// One music file of music_codec.h, streamed from its file a block at a time and looped.
class MusicTrack {
public:
    MusicTrack() = default;
    ~MusicTrack();
    MusicTrack(const MusicTrack&) = delete;
    MusicTrack& operator=(const MusicTrack&) = delete;

    // False (and the track stays closed) for a missing file, a bad header, another
    // rate than the output's, or a file of the wrong length.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // Back to the first sample.
    void Rewind();
    // The next n samples, going round the loop as often as needed.
    void Read(int16_t* out, uint32_t n);

private:
    bool NextBlock();

    int fd_ = -1;
    music_codec::Header header_;
    uint32_t block_ = 0;  // index of the block in decoded_
    uint32_t blockCount_ = 0;
    uint32_t decodedCount_ = 0, used_ = 0;
    std::vector<uint8_t> raw_;
    std::vector<int16_t> decoded_;
};

class SoftMixer {
public:
    // Channel 0, from the clip's first sample. The clip stays the caller's and must
    // outlive the play (Stop first).
    void Play(Clip* clip);
    void Stop() { clip_ = nullptr; }
    bool Playing() const { return clip_ != nullptr; }
    bool Plays(const Clip* clip) const { return clip_ && clip_ == clip; }
    // 0-128; more counts as 128, a negative value changes nothing (as Mix_Volume).
    void SetVolume(int volume);
    int Volume() const { return volume_; }

    // The music: starts `track` from its beginning (nullptr: none), replacing the last.
    void PlayMusic(MusicTrack* track);
    void PauseMusic() { musicPaused_ = true; }
    bool MusicPlaying() const { return music_ && !musicPaused_; }
    bool PlaysMusic(const MusicTrack* track) const { return music_ == track; }
    void StopMusic() { music_ = nullptr; }
    void SetMusicVolume(int volume);

    // The next n output samples.
    void Mix(int16_t* out, uint32_t n);

private:
    Clip* clip_ = nullptr;
    uint32_t clipAt_ = 0;
    int volume_ = 128, musicVolume_ = 128;
    MusicTrack* music_ = nullptr;
    bool musicPaused_ = false;
};
