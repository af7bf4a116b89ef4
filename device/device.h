// device.h -- the seam between the game and the machine, shaped by what the game asks of
// it: open with a request, show a 320x240 RGB565 frame, read the 18 buttons as one mask,
// play sounds on channel 0 and music, set the volume, say whether channel 0 still plays,
// read the time, wait, close. Implementations: the SDL 1.2 device (a desktop window, the
// handheld's screen, a web page's canvas), the headless one, and test devices.
#pragma once
#include <cstdint>
#include <string>

// The 18 handheld buttons, numbered as the handheld's joystick numbers them; bit n of a
// button mask is button n.
enum HandheldButton : int {
    kUp,
    kUpLeft,
    kLeft,
    kDownLeft,
    kDown,
    kDownRight,
    kRight,
    kUpRight,
    kStart,
    kSelect,
    kL,
    kR,
    kA,
    kB,
    kX,
    kY,
    kVolUp,
    kVolDown,
    kHandheldButtons
};

// The picture every device shows: RGB565, row-major, no padding.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

// What the game asks for when it opens the device.
struct DeviceRequest {
    // The mixer: 22050 Hz, signed 16-bit samples in the machine's byte order (SDL's
    // AUDIO_S16SYS), mono, 1024-frame chunks. SDL 1.2 accepts unsigned 16-bit too but mixes
    // every buffer of it to silence.
    int audioFrequency = 22050;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    uint16_t audioFormat = 0x9010;
#else
    uint16_t audioFormat = 0x8010;
#endif
    int audioChannels = 1;
    int audioChunkFrames = 1024;
    // The window the command line asks for (desktop; other devices ignore it).
    int scale = 0;  // 1-8; 0: the settings file's, else the largest that fits
    bool fullscreen = false;
    bool windowed = false;  // overrides fullscreen in the settings file
    // The game's buttons come from a button script: nobody is at the keyboard, so the
    // window losing it is no reason to pause.
    bool buttonsFromScript = false;
    // Started with no command-line arguments, as the handheld's menu starts the game: only
    // then may a device on the handheld take its machine-specific steps.
    bool startedByMenu = false;
};

// One step of opening that failed, with the system's reason.
struct OpenFailure {
    bool failed = false;
    std::string reason;
    explicit operator bool() const { return failed; }
};

// What came of opening, step by step. A fatal failure (the system, audio where the device
// cannot play without it, the screen) ends the opening there: the later steps are untried.
struct DeviceOpening {
    OpenFailure system;  // fatal
    OpenFailure audio;   // fatal unless `silentWithoutAudio`
    bool silentWithoutAudio = false;
    OpenFailure screen;    // fatal
    OpenFailure joystick;  // a joystick is present but would not open: play on without
};

class Device {
public:
    virtual ~Device() = default;

    virtual DeviceOpening Open(const DeviceRequest& request) = 0;
    // Stops every sound and shuts the machine's libraries down; on the handheld, started by
    // its menu, hands over to the menu program and does not return.
    virtual void Close() = 0;

    // Shows one kScreenWidth x kScreenHeight RGB565 frame.
    virtual void Present(const uint16_t* pixels) = 0;
    // The buttons down now (bit n: HandheldButton n), polled afresh at each call.
    virtual uint32_t ReadButtons() = 0;
    // The player asked to end the game (closed the window, held Esc).
    virtual bool QuitRequested() { return false; }

    // Milliseconds, wrapping at 2^32.
    virtual uint32_t Ticks() = 0;
    virtual void Delay(uint32_t ms) = 0;

    // Sounds and tracks are small handles; -1 means none (a missing or refused file).
    virtual int LoadSound(const std::string& path) = 0;
    virtual void FreeSound(int sound) = 0;
    // Plays once on channel 0, centred, stopping what it played; false (and nothing
    // stops) for a handle that is none.
    virtual bool PlaySound(int sound) = 0;
    // Whether channel 0 still plays.
    virtual bool SoundPlaying() = 0;
    // Channel 0 as a headless run times it, by clip length alone. Recordings note where
    // SoundPlaying differs from it, and replays take it where they note nothing.
    virtual bool SoundPlayingByClipLength() { return SoundPlaying(); }
    virtual int LoadMusic(const std::string& path) = 0;
    virtual void PlayMusic(int music) = 0;  // loops without end, stops the previous track
    virtual void PauseMusic() = 0;
    virtual void FreeMusic(int music) = 0;
    // Channel 0 and the music, 0..127.
    virtual void SetVolume(int volume) = 0;
};

// A device that does nothing: no screen, no sound, no buttons, a clock that stands still.
// Test devices build on it.
class NullDevice : public Device {
public:
    DeviceOpening Open(const DeviceRequest&) override { return {}; }
    void Close() override {}
    void Present(const uint16_t*) override {}
    uint32_t ReadButtons() override { return 0; }
    uint32_t Ticks() override { return 0; }
    void Delay(uint32_t) override {}
    int LoadSound(const std::string&) override { return -1; }
    void FreeSound(int) override {}
    bool PlaySound(int) override { return false; }
    bool SoundPlaying() override { return false; }
    int LoadMusic(const std::string&) override { return -1; }
    void PlayMusic(int) override {}
    void PauseMusic() override {}
    void FreeMusic(int) override {}
    void SetVolume(int) override {}
};

// The device in use: the one SetDevice installed, else the headless one.
Device* Dev();
void SetDevice(Device* device);
// The device of the machine this build is for: a window on the desktop, the screen on the
// handheld, the canvas in a web page (the SDL 1.2 devices, device/sdl_*.cpp).
Device* NativeDevice();
