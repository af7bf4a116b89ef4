// audio.cpp -- effects, speech and music by number, over the active device.
// Effects and speech share channel 0, which the device plays centred; a sample or track
// is released only once the mixer no longer plays it.
#include "services/audio.h"

#include <cstdio>

#include "device/device.h"
#include "services/automation.h"
#include "services/datafile.h"
#include "services/state.h"

SoundState gSound;

namespace {

void PlayOnChannel0(int sample)
{
    if (Dev()->PlaySound(sample))
        gSound.ChannelSample = sample;
}

// Frees every replaced speech clip that channel 0 no longer plays.
void ReleaseRetiredSpeech()
{
    for (int& clip : gSound.RetiredSpeech) {
        if (clip >= 0 && (clip != gSound.ChannelSample || !Dev()->SoundPlaying())) {
            Dev()->FreeSound(clip);
            if (clip == gSound.ChannelSample)
                gSound.ChannelSample = -1;  // the handle may come back for another clip
            clip = -1;
        }
    }
}

void RetireSpeech(int clip)
{
    if (clip < 0)
        return;
    for (int& slot : gSound.RetiredSpeech) {
        if (slot < 0) {
            slot = clip;
            return;
        }
    }
}

}  // namespace

void LoadEffects()
{
    char name[32];
    for (int n = 0; n < 8; ++n) {
        std::snprintf(name, sizeof name, "data/s%d.wav", n);
        gSound.SoundSlots[n] = Dev()->LoadSound(DataPath(name));
    }
}

void PlayEffect(uint8_t n)
{
    TraceEvent("effect", n);
    if (n < 8)
        PlayOnChannel0(gSound.SoundSlots[n]);
    ReleaseRetiredSpeech();
}

void PlaySpeech(uint8_t n)
{
    TraceEvent("speech", n);
    char name[32];
    std::snprintf(name, sizeof name, "data/e%d.wav", n);
    // Released before the load, so the device holds at most the effects, one replaced
    // clip that still plays, and the new clip.
    RetireSpeech(gSound.SoundSlots[8]);
    gSound.SoundSlots[8] = -1;
    ReleaseRetiredSpeech();
    gSound.SoundSlots[8] = Dev()->LoadSound(DataPath(name));
    PlayOnChannel0(gSound.SoundSlots[8]);
    ReleaseRetiredSpeech();
    if (n >= 10) {
        gScene.CaptionId = n;
        gScene.CaptionCountdown = 512;
    }
}

void StartMusic(uint8_t n)
{
    TraceEvent("music", n);
    if (n == 128) {
        Dev()->PauseMusic();
        gSound.CurrentMusic = 128;
        return;
    }
    // Freeing a track right after starting the next one is unsafe in the mixer, so the
    // replaced track waits one start before it is released; released before the next
    // load, the current track and the new one are all the device holds.
    if (gSound.RetiredTrack >= 0)
        Dev()->FreeMusic(gSound.RetiredTrack);
    gSound.RetiredTrack = -1;
    char name[32];
    std::snprintf(name, sizeof name, "data/%d.ogg", n);
    const int track = Dev()->LoadMusic(DataPath(name));
    if (track >= 0) {
        Dev()->PlayMusic(track);
    } else {
        Dev()->PauseMusic();  // a missing track leaves no music playing
    }
    gSound.RetiredTrack = gSound.CurrentTrack;
    gSound.CurrentTrack = track;
    gSound.CurrentMusic = n;
}

void SetVolume(uint8_t v)
{
    TraceEvent("volume", v);
    gInput.Volume = v;
    Dev()->SetVolume(v);
}
