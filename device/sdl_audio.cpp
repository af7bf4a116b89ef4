// sdl_audio.cpp -- channel 0 and the music through SDL_mixer, for both SDL devices.
#include "device/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

OpenFailure SdlAudio::OpenMixer(const DeviceRequest& request)
{
    OpenFailure failure;
    audioOpen_ = Mix_OpenAudio(request.audioFrequency, request.audioFormat, request.audioChannels,
                               request.audioChunkFrames) == 0;
    if (!audioOpen_)
        failure = {true, SDL_GetError()};
    return failure;
}

int SdlAudio::LoadSound(const std::string& path)
{
    WavFacts facts;
    if (!CheckWavFile(path, facts))
        return -1;
    Sample sample{WavPasses(facts), nullptr};
    if (audioOpen_)
        sample.chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    const int handle = samples_.Add(sample);
    if (handle < 0 && sample.chunk)
        Mix_FreeChunk(sample.chunk);
    return handle;
}

void SdlAudio::FreeSound(int sound)
{
    if (Sample* s = samples_.Find(sound)) {
        if (s->chunk)
            Mix_FreeChunk(s->chunk);
        samples_.Remove(sound);
    }
}

bool SdlAudio::PlaySound(int sound)
{
    if (audioOpen_)
        Mix_SetPanning(0, 127, 127);
    Sample* s = samples_.Find(sound);
    if (!s)
        return false;
    clip_.Start(s->passes);
    // A clip the mixer could not take still counts as started, as it does headless.
    if (s->chunk) {
        if (haltBeforeStart_)
            Mix_HaltChannel(0);
        Mix_PlayChannelTimed(0, s->chunk, 0, -1);
    }
    return true;
}

bool SdlAudio::SoundPlaying()
{
    if (!audioOpen_)
        return SoundPlayingByClipLength();
    return Mix_Playing(0) != 0;
}

int SdlAudio::LoadMusic(const std::string& path)
{
    if (!CheckOggFile(path))
        return -1;
    Mix_Music* music = audioOpen_ ? Mix_LoadMUS(path.c_str()) : nullptr;
    // With a device open, null means the mixer refused the track, which fails the load, unlike a
    // refused sample.
    if (audioOpen_ && !music)
        return -1;
    const int handle = music_.Add(music);
    if (handle < 0 && music)
        Mix_FreeMusic(music);
    return handle;
}

void SdlAudio::PlayMusic(int music)
{
    if (Mix_Music** m = music_.Find(music))
        if (*m) {
            if (haltBeforeStart_)
                Mix_HaltMusic();
            Mix_PlayMusic(*m, -1);
        }
}

void SdlAudio::PauseMusic()
{
    if (audioOpen_)
        Mix_PauseMusic();
}

void SdlAudio::FreeMusic(int music)
{
    if (Mix_Music** m = music_.Find(music)) {
        if (*m)
            Mix_FreeMusic(*m);
        music_.Remove(music);
    }
}

void SdlAudio::SetVolume(int volume)
{
    if (!audioOpen_)
        return;
    Mix_Volume(0, volume);
    Mix_VolumeMusic(volume);
}

void SdlAudio::CloseMixer()
{
    if (!audioOpen_)
        return;
    // Mix_CloseAudio crashes in this SDL_mixer's module-music shutdown. Stop every
    // sound, close the device underneath it and let the process end release the rest.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    SDL_CloseAudio();
    audioOpen_ = false;
}

void SdlAudio::PauseSound()
{
    if (!audioOpen_)
        return;
    // A finished clip is not resumed (in a web page, playing it again would start it over).
    heldChannel_ = Mix_Playing(0) && !Mix_Paused(0);
    if (heldChannel_)
        Mix_Pause(0);
    heldMusic_ = Mix_PlayingMusic() && !Mix_PausedMusic();
    if (heldMusic_)
        Mix_PauseMusic();
}

void SdlAudio::ResumeSound()
{
    if (heldChannel_)
        Mix_Resume(0);
    if (heldMusic_)
        Mix_ResumeMusic();
    heldChannel_ = heldMusic_ = false;
}
