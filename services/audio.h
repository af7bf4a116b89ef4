// audio.h -- sound by number: eight effects, speech clips (with captions), music tracks.
// Called by scenes and gameplay; every call goes through the active device.
#pragma once
#include <cstdint>

// Sound by number over the device's handles, for the whole run; -1 is no handle.
struct SoundState {
    uint8_t CurrentMusic = 128;  // last id given to StartMusic; 128 paused or none
    int SoundSlots[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // 0-7 effects, 8 speech
    int ChannelSample = -1;  // what channel 0 was last told to play
    // Replaced speech clips not yet freed. After every release at most one is left: the
    // clip channel 0 still plays.
    int RetiredSpeech[2] = {-1, -1};
    int CurrentTrack = -1;
    int RetiredTrack = -1;  // the track before the current one, stopped but not yet freed
};
extern SoundState gSound;

void LoadEffects();
void PlayEffect(uint8_t n);
void PlaySpeech(uint8_t n);
void StartMusic(uint8_t n);
void SetVolume(uint8_t v);
