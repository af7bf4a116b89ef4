// sdl_device.cpp -- the SDL 1.2 + SDL_mixer 1.2 device: window (or the handheld's
// screen), joystick 0 and keyboard, ticks, and channel 0 / music playback.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "shell/device.h"
#include "shell/harness.h"
#include "shell/input.h"

namespace {

// Runs the Device interface on SDL and SDL_mixer: one object holds the window surface, the
// joystick, the key state and the loaded sounds. SetVideoMode must succeed before Present draws
// anything, since it leads to OpenWindow, which works out the scale and offsets that Blit applies
// to each frame. JoystickUpdate is the only place where events are read, so Button and
// QuitRequested report what was known at its last call. Samples and music tracks are handed out as
// indexes into two vectors that are never shortened.
struct KeyBinding {
    SDLKey key;
    int button;
};

// Desktop keyboard: arrows for the d-pad (two arrows make a diagonal), Enter START.
const KeyBinding kKeys[] = {
    {SDLK_UP, kUp},         {SDLK_DOWN, kDown},      {SDLK_LEFT, kLeft},     {SDLK_RIGHT, kRight},
    {SDLK_KP8, kUp},        {SDLK_KP2, kDown},       {SDLK_KP4, kLeft},      {SDLK_KP6, kRight},
    {SDLK_KP7, kUpLeft},    {SDLK_KP9, kUpRight},    {SDLK_KP1, kDownLeft},  {SDLK_KP3, kDownRight},
    {SDLK_RETURN, kStart},  {SDLK_KP_ENTER, kStart}, {SDLK_TAB, kSelect},    {SDLK_RSHIFT, kSelect},
    {SDLK_z, kA},           {SDLK_SPACE, kA},        {SDLK_x, kX},           {SDLK_LCTRL, kX},
    {SDLK_c, kB},           {SDLK_v, kY},            {SDLK_a, kL},           {SDLK_s, kR},
    {SDLK_PLUS, kVolUp},    {SDLK_EQUALS, kVolUp},   {SDLK_KP_PLUS, kVolUp},
    {SDLK_MINUS, kVolDown}, {SDLK_KP_MINUS, kVolDown},
};

class Sdl final : public Device {
public:
    int Init() override { return SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK); }
    std::string ErrorText() override { return SDL_GetError(); }
    int OpenAudio(int frequency, uint16_t format, int channels, int chunkSize) override
    {
        const int status = Mix_OpenAudio(frequency, format, channels, chunkSize);
        // Remembered so that CloseAudio does nothing when the audio device never opened.
        audioOpen_ = status == 0;
        return status;
    }
    void ShowCursor(int toggle) override { SDL_ShowCursor(toggle); }
    bool SetVideoMode(int width, int height, int bpp) override
    {
        SDL_WM_SetCaption("Covert", "covert");
        scale_ = RunOptions.scale > 0 ? RunOptions.scale : DefaultScale();
        // A copy, because Alt+Enter and a refused fullscreen mode change it while RunOptions keeps
        // the requested value.
        fullscreen_ = RunOptions.fullscreen;
        width_ = width;
        height_ = height;
        bpp_ = bpp;
        return OpenWindow();
    }

    int NumJoysticks() override { return SDL_NumJoysticks(); }
    bool OpenJoystick() override
    {
        joystick_ = SDL_JoystickOpen(0);
        return joystick_ != nullptr;
    }
    void JoystickUpdate() override
    {
        SDL_Event event;
        // Empties the whole queue in one call, which also brings SDL's key state up to date before
        // it is read below.
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                quit_ = true;
            else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN &&
                     (event.key.keysym.mod & KMOD_ALT)) {
                fullscreen_ = !fullscreen_;
                // Replaces screen_ and the blit geometry, so no surface pointer may be kept across
                // a poll.
                OpenWindow();
                altEnter_ = true;
            }
        }
        SDL_JoystickUpdate();
        // The array belongs to SDL and must not be freed.
        keys_ = SDL_GetKeyState(&keyCount_);
    }
    bool Button(int n) override
    {
        // The joystick is asked first; a button it lacks or does not hold down falls through to
        // the keyboard, so either can press it.
        if (joystick_ && n < SDL_JoystickNumButtons(joystick_) && SDL_JoystickGetButton(joystick_, n))
            return true;
        if (!keys_)
            return false;
        // Alt+Enter toggles fullscreen and is not a START press.
        if (n == kStart && (SDL_GetModState() & KMOD_ALT))
            return false;
        // Several keys may share a button, so a released key does not end the search: with Z up
        // and Space down, kA is still pressed.
        for (const KeyBinding& k : kKeys)
            if (k.button == n && k.key < keyCount_ && keys_[k.key])
                return true;
        return false;
    }
    bool QuitRequested() override { return quit_; }

    void Present(const uint16_t* pixels) override
    {
        if (!screen_)
            return;
        // A surface that needs locking has valid pixels only while locked; if the lock fails, this
        // frame is dropped.
        if (SDL_MUSTLOCK(screen_) && SDL_LockSurface(screen_) < 0)
            return;
        Blit(pixels);
        if (SDL_MUSTLOCK(screen_))
            SDL_UnlockSurface(screen_);
        SDL_Flip(screen_);
    }
    uint32_t Ticks() override { return SDL_GetTicks(); }
    void Delay(uint32_t ms) override { SDL_Delay(ms); }

    int LoadSample(const std::string& path) override
    {
        // The final 1 makes SDL_mixer close the file source itself, so there is nothing to close
        // here.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (!chunk)
            return -1;
        chunks_.push_back(chunk);
        return static_cast<int>(chunks_.size() - 1);
    }
    void FreeSample(int sample) override
    {
        if (sample >= 0 && sample < static_cast<int>(chunks_.size()) && chunks_[sample]) {
            Mix_FreeChunk(chunks_[sample]);
            // The slot is emptied, not erased, so that later handles keep their meaning and
            // freeing the same handle again does nothing.
            chunks_[sample] = nullptr;
        }
    }
    void SetPanning(int channel, int left, int right) override
    {
        Mix_SetPanning(channel, static_cast<Uint8>(left), static_cast<Uint8>(right));
    }
    bool PlayChannel(int channel, int sample) override
    {
        if (sample < 0 || sample >= static_cast<int>(chunks_.size()) || !chunks_[sample])
            return false;
        // 0 means no repeats and -1 no time limit; the result is the channel used, or -1 on
        // failure.
        return Mix_PlayChannelTimed(channel, chunks_[sample], 0, -1) >= 0;
    }
    bool Playing(int channel) override { return Mix_Playing(channel) != 0; }
    void ChannelVolume(int channel, int volume) override { Mix_Volume(channel, volume); }
    int LoadMusic(const std::string& path) override
    {
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        if (!music)
            return -1;
        music_.push_back(music);
        return static_cast<int>(music_.size() - 1);
    }
    void PlayMusic(int music) override
    {
        // An unknown or freed handle leaves the current track playing.
        if (music >= 0 && music < static_cast<int>(music_.size()) && music_[music])
            Mix_PlayMusic(music_[music], -1);
    }
    void PauseMusic() override { Mix_PauseMusic(); }
    void FreeMusic(int music) override
    {
        if (music >= 0 && music < static_cast<int>(music_.size()) && music_[music]) {
            Mix_FreeMusic(music_[music]);
            music_[music] = nullptr;
        }
    }
    void MusicVolume(int volume) override { Mix_VolumeMusic(volume); }

    void CloseAudio() override
    {
        if (!audioOpen_)
            return;
        // Mix_CloseAudio crashes in this SDL_mixer's module-music shutdown. Stop every
        // sound, close the device underneath it and let the process end release the rest.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        SDL_CloseAudio();
        // Makes a second call return at once.
        audioOpen_ = false;
    }
    void Quit() override
    {
        if (joystick_)
            SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_Quit();
        // SDL_Quit frees the display surface, so the pointer is dropped and a later Present
        // returns without drawing.
        screen_ = nullptr;
    }

private:
    int DefaultScale()
    {
        const SDL_VideoInfo* info = SDL_GetVideoInfo();
        int scale = 1;
        if (info && info->current_w > 0 && info->current_h > 0) {
            // Leave room for window decorations and panels.
            while (width_ * (scale + 1) <= info->current_w * 9 / 10 &&
                   height_ * (scale + 1) <= info->current_h * 9 / 10 && scale < 8)
                ++scale;
        } else {
            scale = 2;
        }
        return scale;
    }

    bool OpenWindow()
    {
        int w = width_ * scale_, h = height_ * scale_;
        Uint32 flags = SDL_HWSURFACE;
        if (fullscreen_) {
            const SDL_VideoInfo* info = SDL_GetVideoInfo();
            if (info && info->current_w > 0) {
                w = info->current_w;
                h = info->current_h;
            }
            flags |= SDL_FULLSCREEN;
        }
        screen_ = SDL_SetVideoMode(w, h, bpp_, flags);
        if (!screen_ && fullscreen_) {
            // Clearing the flag records what is really shown, so the next Alt+Enter tries
            // fullscreen again. The size is worked out anew because w and h may hold the full
            // screen's.
            fullscreen_ = false;
            screen_ = SDL_SetVideoMode(width_ * scale_, height_ * scale_, bpp_, SDL_HWSURFACE);
        }
        if (!screen_)
            return false;
        // Largest whole-number scale that fits, centred with black borders.
        blitScale_ = std::max(1, std::min(screen_->w / width_, screen_->h / height_));
        // For a 320x240 frame on a 1920x1080 surface the scale is min(6, 4) = 4, the picture is
        // 1280x960 and the offsets are 320 and 60.
        offsetX_ = (screen_->w - width_ * blitScale_) / 2;
        offsetY_ = (screen_->h - height_ * blitScale_) / 2;
        // Blit writes only the picture area, so the borders are blackened here, once for each new
        // surface.
        SDL_FillRect(screen_, nullptr, 0);
        SDL_ShowCursor(0);
        return true;
    }

    // Nearest-neighbour copy of the 320x240 RGB565 frame into the surface.
    void Blit(const uint16_t* pixels)
    {
        uint8_t* base = static_cast<uint8_t*>(screen_->pixels);
        const int pitch = screen_->pitch;
        const int s = blitScale_;
        // With no scaling, offset or row padding, both images have the same layout and one copy
        // does the whole frame.
        if (s == 1 && pitch == width_ * 2 && offsetX_ == 0 && offsetY_ == 0) {
            std::memcpy(base, pixels, static_cast<size_t>(width_) * height_ * 2);
            return;
        }
        for (int y = 0; y < height_; ++y) {
            // The pitch counts bytes and offsetX_ counts pixels, so the row is found on the byte
            // pointer before the cast.
            uint16_t* out = reinterpret_cast<uint16_t*>(base + (offsetY_ + y * s) * pitch) + offsetX_;
            const uint16_t* in = pixels + y * width_;
            // Each source pixel fills s neighbours: at scale 4, in[1] goes to out[4] to out[7].
            for (int x = 0; x < width_; ++x)
                for (int k = 0; k < s; ++k)
                    out[x * s + k] = in[x];
            // The other s - 1 rows repeat the one just widened; the factor 2 is the bytes per
            // RGB565 pixel.
            for (int k = 1; k < s; ++k)
                std::memcpy(base + (offsetY_ + y * s + k) * pitch + offsetX_ * 2,
                            base + (offsetY_ + y * s) * pitch + offsetX_ * 2,
                            static_cast<size_t>(width_) * s * 2);
        }
    }

    SDL_Surface* screen_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    // Null until the first JoystickUpdate; until then Button sees the joystick alone.
    Uint8* keys_ = nullptr;
    int keyCount_ = 0;
    bool quit_ = false;
    bool audioOpen_ = false;
    bool fullscreen_ = false;
    bool altEnter_ = false;
    // scale_ sizes the window that is asked for, while blitScale_ and the offsets fit the surface
    // that was obtained.
    int scale_ = 1, blitScale_ = 1, offsetX_ = 0, offsetY_ = 0;
    int width_ = 320, height_ = 240, bpp_ = 16;
    std::vector<Mix_Chunk*> chunks_;
    std::vector<Mix_Music*> music_;
};

}  // namespace

Device* SdlDevice()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static Sdl device;
    return &device;
}
