// audio.h -- sound by number: eight effects, speech clips (with captions), music tracks.
// Called by scenes and gameplay; every call goes through the active device.
#pragma once
#include <cstdint>

void LoadEffects();
// Forgets every sample and track handle (tests that install a fresh device).
void ResetAudioState();
void PlayEffect(uint8_t n);
void PlaySpeech(uint8_t n);
void StartMusic(uint8_t n);
void SetVolume(uint8_t v);
