// audio.cpp -- effects, speech and music by number, over the active device.
// Effects and speech share channel 0; a sample or track is released only once the
// mixer no longer plays it.
#include "services/audio.h"

#include <cstdio>

#include "device/device.h"
#include "services/automation.h"
#include "services/datafile.h"
#include "services/state.h"

namespace {

int SoundSlots[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};   // 0-7 effects, 8 speech
int ChannelSample = -1;    // what channel 0 was last told to play
int RetiredSpeech = -1;    // a replaced speech clip that may still be playing
int CurrentTrack = -1;
int RetiredTrack = -1;     // the track before the current one, stopped but not yet freed

void PlayOnChannel0(int sample)
{
    if (Dev()->PlayChannel(0, sample))
        ChannelSample = sample;
}

// Frees the replaced speech clip once channel 0 no longer plays it.
void ReleaseRetiredSpeech()
{
    if (RetiredSpeech < 0)
        return;
    if (RetiredSpeech != ChannelSample || !Dev()->Playing(0)) {
        Dev()->FreeSample(RetiredSpeech);
        RetiredSpeech = -1;
    }
}

}  // namespace

void LoadEffects()
{
    char name[32];
    for (int n = 0; n < 8; ++n) {
        std::snprintf(name, sizeof name, "data/s%d.wav", n);
        SoundSlots[n] = Dev()->LoadSample(DataPath(name));
    }
}

void PlayEffect(uint8_t n)
{
    TraceEvent("effect", n);
    Dev()->SetPanning(0, 127, 127);
    if (n < 8)
        PlayOnChannel0(SoundSlots[n]);
    ReleaseRetiredSpeech();
}

void PlaySpeech(uint8_t n)
{
    TraceEvent("speech", n);
    char name[32];
    std::snprintf(name, sizeof name, "data/e%d.wav", n);
    Dev()->SetPanning(0, 127, 127);
    if (RetiredSpeech >= 0) {
        // Only one clip waits for release at a time; the older one has been cut off by now
        // unless it is still what channel 0 plays.
        if (RetiredSpeech != ChannelSample || !Dev()->Playing(0))
            Dev()->FreeSample(RetiredSpeech);
        else
            Dev()->FreeSample(SoundSlots[8]);
        RetiredSpeech = -1;
    }
    RetiredSpeech = SoundSlots[8];
    SoundSlots[8] = Dev()->LoadSample(DataPath(name));
    PlayOnChannel0(SoundSlots[8]);
    ReleaseRetiredSpeech();
    if (n >= 10) {
        CaptionId = n;
        CaptionCountdown = 512;
    }
}

void StartMusic(uint8_t n)
{
    TraceEvent("music", n);
    if (n == 128) {
        Dev()->PauseMusic();
        CurrentMusic = 128;
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "data/%d.ogg", n);
    const int track = Dev()->LoadMusic(DataPath(name));
    if (track >= 0) {
        Dev()->PlayMusic(track);
    } else {
        Dev()->PauseMusic();   // a missing track leaves no music playing
    }
    // Freeing a track right after starting the next one is unsafe in the mixer, so the
    // replaced track waits one start before it is released.
    if (RetiredTrack >= 0)
        Dev()->FreeMusic(RetiredTrack);
    RetiredTrack = CurrentTrack;
    CurrentTrack = track;
    CurrentMusic = n;
}

void SetVolume(uint8_t v)
{
    TraceEvent("volume", v);
    Volume = v;
    Dev()->ChannelVolume(0, v);
    Dev()->MusicVolume(v);
}
