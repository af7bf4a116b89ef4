// sdl_audio.h -- channel 0 and the music through SDL_mixer: the part of a Device that the
// desktop's SDL device and the web page's share. Every sound file passes the checks of
// sound_file.h before the mixer sees it and keeps its clip length, so channel 0 can also
// be timed as a headless run times it (without an audio device, under a button script,
// for recordings). The mixer's types are only named here: SDL stays in device/sdl_*.cpp.
#pragma once
#include <cstdint>
#include <string>

#include "device/device.h"
#include "device/sound_file.h"

struct Mix_Chunk;
struct _Mix_Music;

class SdlAudio : public Device {
public:
    int LoadSound(const std::string& path) override;
    void FreeSound(int sound) override;
    bool PlaySound(int sound) override;
    bool SoundPlaying() override;
    bool SoundPlayingByClipLength() override { return clip_.Playing(); }
    int LoadMusic(const std::string& path) override;
    void PlayMusic(int music) override;
    void PauseMusic() override;
    void FreeMusic(int music) override;
    void SetVolume(int volume) override;

protected:
    // The player's pause: holds channel 0 and the music where they are, and lets go of
    // just what it held (a track the game paused itself stays paused).
    void PauseSound();
    void ResumeSound();
    // The mixer as the request asks (after SDL_Init); a failure leaves the device silent,
    // timing channel 0 by clip length.
    OpenFailure OpenMixer(const DeviceRequest& request);
    // Stops every sound and closes the audio device.
    void CloseMixer();
    // `haltBeforeStart`: the mixer does not stop what a channel plays when it plays
    // something new on it, nor the music when a new track starts (Emscripten's emulation).
    explicit SdlAudio(bool haltBeforeStart) : haltBeforeStart_(haltBeforeStart) {}
    // Once per presentation, before Playing is asked: the clip-length clock counts them.
    void ClipPresented() { clip_.Presented(); }

private:
    struct Sample {
        uint64_t passes;   // clip length, 40 ms passes
        Mix_Chunk* chunk;  // none without an audio device, or when the mixer refused it
    };

    const bool haltBeforeStart_;
    bool audioOpen_ = false;
    bool heldChannel_ = false, heldMusic_ = false;  // what PauseSound paused
    ClipClock clip_;
    HandleTable<Sample, kSampleHandles> samples_;
    HandleTable<_Mix_Music*, kMusicHandles> music_;
};
