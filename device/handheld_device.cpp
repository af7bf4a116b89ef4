// handheld_device.cpp -- the handheld's device without SDL. The screen is the frame
// buffer, mapped and written a frame at a time; the sound card is fed from the main
// loop by our own mixer each presentation, as much as keeps its queue at a fixed depth,
// never waiting on it; buttons come from handheld_buttons.h; time from gettimeofday,
// waits from nanosleep. Where the kernel's queries fail (a plain file stands in for a
// device: ENOTTY), the handheld's own screen geometry and sound format are assumed.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "device/handheld_buttons.h"
#include "device/handheld_device.h"
#include "device/linux_abi.h"
#include "device/soft_mixer.h"
#include "device/sound_file.h"

namespace {

constexpr uint32_t kLineBytes = kScreenWidth * 2;
// Samples in one 40 ms pass at the output rate.
constexpr uint32_t kPassSamples = kOutputRate / 25;
// The depth the sound card's queue is kept at: 2048 samples, 93 ms, room for a late pass.
constexpr int kQueueBytes = 4096;
// Four fragments of 1024 bytes: (count << 16) | log2(size).
constexpr int kFragments = 4 << 16 | 10;

std::string Reason(const char* what, const char* path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The track file the handheld plays for a music name: "data/9.ogg" -> "data/9.cva".
std::string PreparedMusicPath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".cva";
    return path.substr(0, dot) + ".cva";
}

class Handheld final : public Device {
public:
    explicit Handheld(const HandheldFiles& files) : files_(files) {}
    ~Handheld() override
    {
        CloseFiles();
        for (int h = 0; h < kMusicHandles; ++h)
            FreeMusic(h);
        for (int h = 0; h < kSampleHandles; ++h)
            FreeSound(h);
    }

    // The steps in the game's order: the handheld's memory timings, the sound card, the
    // screen, the buttons.
    DeviceOpening Open(const DeviceRequest& request) override
    {
        // Physical memory and the launcher belong to the handheld alone: anywhere else
        // (a PC running this build under qemu-arm as root, say) these could hit whatever
        // sits at that address.
        handheldSteps_ = HandheldStepsAllowed(request.startedByMenu, *files_.handheld);
        if (handheldSteps_)
            ApplyMemoryTimings(*files_.handheld);
        gettimeofday(&start_, nullptr);
        // Stop signals are the program's (CatchStopSignals): the main loop ends after the
        // pass and the exit handler's Close hands over to the menu program.
        DeviceOpening opening;
        opening.audio = OpenSound();
        if (opening.audio)
            return opening;
        opening.screen = OpenScreen();
        if (opening.screen)
            return opening;
        // No button source at all is a handheld without buttons to read, not a failure:
        // every button reads as released.
        if (!handheldSteps_ ||
            !buttons_.OpenRegisters(files_.handheld->memory, files_.handheld->registerPage))
            buttons_.OpenDevice(files_.buttons);
        return opening;
    }

    void Close() override
    {
        CloseFiles();
        if (handheldSteps_)
            HandOverToLauncher(*files_.handheld);
    }

    void Present(const uint16_t* pixels) override
    {
        clip_.Presented();
        ShowFrame(pixels);
        FeedSound();
    }
    uint32_t ReadButtons() override { return buttons_.Read(); }
    // No window to close: only the program's stop signals end a run from outside.
    bool QuitRequested() override { return false; }

    uint32_t Ticks() override
    {
        timeval now;
        gettimeofday(&now, nullptr);
        const int64_t ms = (static_cast<int64_t>(now.tv_sec) - start_.tv_sec) * 1000 +
                           (static_cast<int64_t>(now.tv_usec) - start_.tv_usec) / 1000;
        return static_cast<uint32_t>(ms);
    }
    void Delay(uint32_t ms) override
    {
        timespec want{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L},
            left{};
        while (nanosleep(&want, &left) != 0 && errno == EINTR)
            want = left;
    }

    int LoadSound(const std::string& path) override
    {
        Sample s;
        s.clip = new Clip();
        const int handle = s.clip->Load(path, s.passes) ? samples_.Add(s) : -1;
        if (handle < 0)
            delete s.clip;
        return handle;
    }
    void FreeSound(int sound) override
    {
        if (Sample* s = samples_.Find(sound)) {
            // Never free what channel 0 still plays: stop it first, as the mixer's free does.
            if (mixer_.Plays(s->clip))
                mixer_.Stop();
            delete s->clip;
            samples_.Remove(sound);
        }
    }
    // Centred on a mono card is the one stream as it is: no panning to apply.
    bool PlaySound(int sound) override
    {
        Sample* s = samples_.Find(sound);
        if (!s)
            return false;
        clip_.Start(s->passes);
        mixer_.Play(s->clip);
        return true;
    }
    bool SoundPlaying() override { return dsp_ >= 0 ? mixer_.Playing() : clip_.Playing(); }
    bool SoundPlayingByClipLength() override { return clip_.Playing(); }

    int LoadMusic(const std::string& path) override
    {
        MusicTrack* track = new MusicTrack();
        int handle = -1;
        if (track->Open(PreparedMusicPath(path)))
            handle = music_.Add(track);
        if (handle < 0)
            delete track;
        return handle;
    }
    void PlayMusic(int music) override
    {
        if (MusicTrack** t = music_.Find(music))
            mixer_.PlayMusic(*t);
    }
    void PauseMusic() override { mixer_.PauseMusic(); }
    void FreeMusic(int music) override
    {
        if (MusicTrack** t = music_.Find(music)) {
            if (mixer_.PlaysMusic(*t))
                mixer_.StopMusic();
            delete *t;
            music_.Remove(music);
        }
    }
    void SetVolume(int volume) override
    {
        mixer_.SetVolume(volume);
        mixer_.SetMusicVolume(volume);
    }

private:
    OpenFailure OpenSound()
    {
        // The game asks for 22050 Hz mono; the card gets signed 16-bit, which the mixer
        // makes, whatever sample format the request names.
        dsp_ = open(files_.sound, O_WRONLY | O_NONBLOCK);
        if (dsp_ < 0)
            return {true, Reason("cannot open", files_.sound)};
        int fragments = kFragments, format = linux_abi::kFormatS16Le, channels = 1,
            rate = static_cast<int>(kOutputRate);
        // Each call may fail (a plain file: ENOTTY); the card is then taken to be in the
        // handheld's format already. The fragments must be asked for first.
        ioctl(dsp_, linux_abi::kDspSetFragment, &fragments);
        ioctl(dsp_, linux_abi::kDspSetFormat, &format);
        ioctl(dsp_, linux_abi::kDspChannels, &channels);
        ioctl(dsp_, linux_abi::kDspSpeed, &rate);
        linux_abi::AudioBufInfo info;
        queueKnown_ = ioctl(dsp_, linux_abi::kDspGetOutputSpace, &info) == 0;
        // Our stream at full level into the card: the game's volume is the mixer's.
        const int mixer = open(files_.soundMixer, O_RDWR);
        if (mixer >= 0) {
            int level = 100 | 100 << 8;
            ioctl(mixer, linux_abi::kMixerWritePcm, &level);
            close(mixer);
        }
        pending_.clear();
        pendingAt_ = 0;
        return {};
    }

    OpenFailure OpenScreen()
    {
        fb_ = open(files_.screen, O_RDWR);
        if (fb_ < 0)
            return {true, Reason("cannot open", files_.screen)};
        linux_abi::FbVarScreenInfo var;
        linux_abi::FbFixScreenInfo fix;
        std::memset(&var, 0, sizeof var);
        std::memset(&fix, 0, sizeof fix);
        lineBytes_ = kLineBytes;
        if (ioctl(fb_, linux_abi::kFbGetVarScreenInfo, &var) == 0) {
            if (var.xres < static_cast<uint32_t>(kScreenWidth) ||
                var.yres < static_cast<uint32_t>(kScreenHeight) || var.bitsPerPixel != 16 ||
                var.red.offset != 11 || var.green.offset != 5 || var.blue.offset != 0) {
                close(fb_);
                fb_ = -1;
                return {true, std::string(files_.screen) + " is not a 320x240 RGB565 screen"};
            }
            if (ioctl(fb_, linux_abi::kFbGetFixScreenInfo, &fix) == 0 &&
                fix.lineLength >= kLineBytes)
                lineBytes_ = fix.lineLength;
        }
        // Mapped when the whole picture fits: a device, or a file long enough. Else the
        // picture is written at the start of the file each presentation.
        const size_t bytes = static_cast<size_t>(lineBytes_) * kScreenHeight;
        struct stat st;
        const bool shortFile =
            fstat(fb_, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) < bytes;
        if (!shortFile) {
            void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fb_, 0);
            if (map != MAP_FAILED) {
                screen_ = static_cast<uint8_t*>(map);
                screenBytes_ = bytes;
            }
        }
        return {};
    }

    // Every sound stops with the card; the screen and buttons are let go.
    void CloseFiles()
    {
        mixer_.Stop();
        mixer_.StopMusic();
        if (dsp_ >= 0)
            close(dsp_);
        dsp_ = -1;
        if (screen_)
            munmap(screen_, screenBytes_);
        screen_ = nullptr;
        if (fb_ >= 0)
            close(fb_);
        fb_ = -1;
        buttons_.Close();
    }

    struct Sample {
        uint64_t passes = 0;   // clip length, 40 ms passes
        Clip* clip = nullptr;  // as the mixer plays it
    };

    void ShowFrame(const uint16_t* pixels)
    {
        const uint8_t* from = reinterpret_cast<const uint8_t*>(pixels);
        if (screen_) {
            if (lineBytes_ == kLineBytes) {
                std::memcpy(screen_, from, kLineBytes * kScreenHeight);
            } else {
                for (int y = 0; y < kScreenHeight; ++y)
                    std::memcpy(screen_ + static_cast<size_t>(y) * lineBytes_,
                                from + y * kLineBytes, kLineBytes);
            }
            return;
        }
        if (fb_ < 0 || lseek(fb_, 0, SEEK_SET) != 0)
            return;
        size_t done = 0;
        const size_t bytes = kLineBytes * kScreenHeight;
        while (done < bytes) {
            const ssize_t n = write(fb_, from + done, bytes - done);
            if (n <= 0 && errno != EINTR)
                return;
            if (n > 0)
                done += static_cast<size_t>(n);
        }
    }

    // Tops the card's queue up to kQueueBytes; where its fill level cannot be asked (a
    // plain file), one pass's worth each presentation, so a capture lines up with passes.
    void FeedSound()
    {
        if (dsp_ < 0)
            return;
        if (!WritePending())
            return;
        uint32_t samples = kPassSamples;
        linux_abi::AudioBufInfo info;
        if (queueKnown_ && ioctl(dsp_, linux_abi::kDspGetOutputSpace, &info) == 0) {
            const int queued = info.fragTotal * info.fragSize - info.bytes;
            int room = kQueueBytes - queued;
            if (room > info.bytes)
                room = info.bytes;
            samples = room > 0 ? static_cast<uint32_t>(room) / 2 : 0;
        }
        if (samples == 0)
            return;
        pending_.resize(samples);
        mixer_.Mix(pending_.data(), samples);
        pendingAt_ = 0;
        WritePending();
    }

    // Writes what the card has not taken yet; true once nothing is left.
    bool WritePending()
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pending_.data());
        const size_t total = pending_.size() * 2;
        while (pendingAt_ < total) {
            const ssize_t n = write(dsp_, bytes + pendingAt_, total - pendingAt_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;  // full (EAGAIN) or failing: the rest goes next pass
            pendingAt_ += static_cast<size_t>(n);
        }
        pending_.clear();
        pendingAt_ = 0;
        return true;
    }

    HandheldFiles files_;
    bool handheldSteps_ = false;  // decided at open, before the exit handler can run
    timeval start_{};
    int fb_ = -1;
    uint8_t* screen_ = nullptr;
    size_t screenBytes_ = 0;
    uint32_t lineBytes_ = kLineBytes;
    int dsp_ = -1;
    bool queueKnown_ = false;
    std::vector<int16_t> pending_;
    size_t pendingAt_ = 0;  // bytes of pending_ the card has taken
    handheld_buttons::Source buttons_;
    SoftMixer mixer_;
    ClipClock clip_;
    HandleTable<Sample, kSampleHandles> samples_;
    HandleTable<MusicTrack*, kMusicHandles> music_;
};

}  // namespace

Device* NewHandheldDevice(const HandheldFiles& files)
{
    return new Handheld(files);
}
