// The handheld device on fixture files: a plain file for the screen, the sound card and
// the button device (their queries fail with ENOTTY, so the handheld's own geometry and
// format are assumed), and a register page in a file for the button registers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/soundcard.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "covert_run.h"
#include "device/handheld_device.h"
#include "device/handheld_buttons.h"
#include "device/linux_abi.h"
#include "device/music_codec.h"
#include "wave_fixture.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::string s;
    const int fd = open(path.c_str(), O_RDONLY);
    char buf[65536];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<size_t>(n));
    if (fd >= 0)
        close(fd);
    return s;
}

std::vector<int16_t> Samples(const std::string& bytes)
{
    std::vector<int16_t> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                    static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return v;
}

std::string Mask(uint32_t m)
{
    return std::string{static_cast<char>(m), static_cast<char>(m >> 8), static_cast<char>(m >> 16),
                       static_cast<char>(m >> 24)};
}

// The device's files in a folder of their own: a screen the size of the picture, an empty
// sound card and mixer, and a machine that is not the handheld unless a test makes it one.
struct Fixture {
    std::string dir, screen, sound, mixer, buttons, memory, cpuInfo, launcherDir, launcher;
    HandheldPaths handheld{};
    HandheldFiles files;
    explicit Fixture(const std::string& d) : dir(d)
    {
        screen = dir + "/fb0";
        sound = dir + "/dsp";
        mixer = dir + "/mixer";
        buttons = dir + "/GPIO";
        memory = dir + "/mem";
        cpuInfo = dir + "/cpuinfo";
        launcherDir = dir + "/menu";
        launcher = launcherDir + "/launcher";
        WriteBytes(screen, std::string(320 * 240 * 2, '\0'));
        WriteBytes(sound, "");
        WriteBytes(mixer, "");
        WriteBytes(cpuInfo, "processor\t: 0\nmodel name\t: Intel(R) Xeon(R)\n");
        handheld = {cpuInfo.c_str(), launcher.c_str(), launcherDir.c_str(), memory.c_str(),
                    static_cast<off_t>(0xC0000000u)};
        files.screen = screen.c_str();
        files.sound = sound.c_str();
        files.soundMixer = mixer.c_str();
        files.buttons = buttons.c_str();
        files.handheld = &handheld;
    }
    // The recognised handheld: its CPU line, its menu program.
    void MakeHandheld()
    {
        WriteBytes(cpuInfo, "Processor\t: ARM920Tid(wb) rev 0 (v4l)\nHardware\t: handheld board\n");
        mkdir(launcherDir.c_str(), 0755);
        WriteBytes(launcher, "#!/bin/sh\n");
        chmod(launcher.c_str(), 0755);
    }
    std::unique_ptr<Device> Open(bool startedByMenu = false, DeviceOpening* opening = nullptr) const
    {
        std::unique_ptr<Device> d(NewHandheldDevice(files));
        DeviceRequest request;
        request.startedByMenu = startedByMenu;
        const DeviceOpening o = d->Open(request);
        if (opening)
            *opening = o;
        else
            EXPECT_FALSE(o.system || o.audio || o.screen || o.joystick)
                << o.audio.reason << o.screen.reason;
        return d;
    }
};

TEST(HandheldDevice, RequestNumbersAreTheKernels)
{
    EXPECT_EQ(linux_abi::kFbGetVarScreenInfo, static_cast<unsigned long>(FBIOGET_VSCREENINFO));
    EXPECT_EQ(linux_abi::kFbGetFixScreenInfo, static_cast<unsigned long>(FBIOGET_FSCREENINFO));
    EXPECT_EQ(sizeof(linux_abi::FbVarScreenInfo), sizeof(fb_var_screeninfo));
    EXPECT_EQ(linux_abi::kDspSpeed, static_cast<unsigned long>(SNDCTL_DSP_SPEED));
    EXPECT_EQ(linux_abi::kDspSetFormat, static_cast<unsigned long>(SNDCTL_DSP_SETFMT));
    EXPECT_EQ(linux_abi::kDspChannels, static_cast<unsigned long>(SNDCTL_DSP_CHANNELS));
    EXPECT_EQ(linux_abi::kDspSetFragment, static_cast<unsigned long>(SNDCTL_DSP_SETFRAGMENT));
    EXPECT_EQ(linux_abi::kDspGetOutputSpace, static_cast<unsigned long>(SNDCTL_DSP_GETOSPACE));
    EXPECT_EQ(sizeof(linux_abi::AudioBufInfo), sizeof(audio_buf_info));
    EXPECT_EQ(linux_abi::kFormatS16Le, AFMT_S16_LE);
    EXPECT_EQ(linux_abi::kMixerWritePcm, static_cast<unsigned long>(SOUND_MIXER_WRITE_PCM));
}

TEST(HandheldDevice, FrameGoesToTheScreenFile)
{
    std::vector<uint16_t> frame(320 * 240);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    const std::string picture(reinterpret_cast<const char*>(frame.data()), frame.size() * 2);
    // A file the size of the screen is mapped; an empty one is written instead.
    for (const bool sized : {true, false}) {
        Fixture f(TestTempDir());
        if (!sized)
            WriteBytes(f.screen, "");
        std::unique_ptr<Device> d = f.Open();
        d->Present(frame.data());
        frame[0] ^= 0xFFFF;
        d->Present(frame.data());
        frame[0] ^= 0xFFFF;
        d->Close();
        std::string want = picture;
        want[0] = static_cast<char>(~want[0]);
        want[1] = static_cast<char>(~want[1]);
        EXPECT_TRUE(ReadAll(f.screen) == want) << (sized ? "mapped" : "written");
    }
    // Missing files fail their step, and the steps after it are not tried.
    Fixture f(TestTempDir());
    unlink(f.screen.c_str());
    DeviceOpening o;
    f.Open(false, &o);
    EXPECT_TRUE(o.screen) << "no screen file";
    EXPECT_FALSE(o.audio);
    unlink(f.sound.c_str());
    f.Open(false, &o);
    EXPECT_TRUE(o.audio) << "no sound card";
    EXPECT_FALSE(o.silentWithoutAudio) << "the handheld does not play on without sound";
    EXPECT_FALSE(o.screen) << "untried";
}

TEST(HandheldDevice, SoundFileHoldsEachClipAtItsPassScaledAndMixedWithTheMusic)
{
    Fixture f(TestTempDir());
    // A clip of 1000 samples and a track of 2205 samples (a tenth of a second).
    std::vector<int16_t> clip(1000), tune(2205);
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<int16_t>((i % 50) * 400 - 10000);
    for (size_t i = 0; i < tune.size(); ++i)
        tune[i] = static_cast<int16_t>(i % 441 < 220 ? 3000 : -3000);
    WriteBytes(f.dir + "/clip.wav",
               WaveFile({WaveChunk("fmt ", WaveFormat(22050)), WaveChunk("data", Pcm16(clip))}));
    const std::vector<uint8_t> track = music_codec::Encode(tune.data(), 2205, 22050);
    WriteBytes(f.dir + "/7.cva", std::string(track.begin(), track.end()));
    std::vector<int16_t> decoded;
    ASSERT_TRUE(music_codec::DecodeAll(track.data(), track.size(), decoded));
    ASSERT_EQ(decoded.size(), 2205u);

    std::unique_ptr<Device> d = f.Open();
    const int sample = d->LoadSound(f.dir + "/clip.wav");
    ASSERT_GE(sample, 0);
    // The music is named as the game names it; the handheld plays its own form.
    const int music = d->LoadMusic(f.dir + "/7.ogg");
    ASSERT_GE(music, 0);
    EXPECT_LT(d->LoadMusic(f.dir + "/8.ogg"), 0) << "no such track";
    d->SetVolume(50);
    std::vector<uint16_t> frame(320 * 240, 0);
    d->Present(frame.data());  // pass 0: silence
    d->PlayMusic(music);
    d->Present(frame.data());  // pass 1: music from its start
    d->PlaySound(sample);
    d->Present(frame.data());  // pass 2: the clip starts
    EXPECT_TRUE(d->SoundPlaying());
    d->Present(frame.data());  // pass 3: 1000 samples are over within 882 * 2
    EXPECT_FALSE(d->SoundPlaying());
    d->SetVolume(127);
    d->PlaySound(sample);
    d->PauseMusic();
    d->Present(frame.data());  // pass 4: the clip again, louder, no music
    d->Close();

    const std::vector<int16_t> out = Samples(ReadAll(f.sound));
    ASSERT_EQ(out.size(), 5u * 882) << "one pass of samples a presentation";
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t pass = i / 882, at = i % 882;
        const size_t m = (i - 882) % 2205;  // where the music stands
        int want = 0;
        if (pass == 1 || pass == 2 || pass == 3)
            want += decoded[m] * 50 / 128;
        if ((pass == 2 || pass == 3) && i - 2 * 882 < 1000)
            want += clip[i - 2 * 882] * 50 / 128;
        if (pass == 4)
            want += clip[at] * 127 / 128;
        ASSERT_EQ(out[i], want) << "sample " << at << " of pass " << pass;
    }
}

TEST(HandheldDevice, ButtonDeviceGivesOneStateAPoll)
{
    Fixture f(TestTempDir());
    const uint32_t states[] = {0, 1u << kA, 1u << kA | 1u << kRight, 1u << kVolDown | 1u << kStart,
                               0x3FFFF};
    std::string script;
    for (uint32_t s : states)
        script += Mask(s);
    script += Mask(0xFFFFFFFFu);  // bits past the 18 buttons are ignored
    WriteBytes(f.buttons, script);
    std::unique_ptr<Device> d = f.Open();
    for (uint32_t s : states)
        EXPECT_EQ(d->ReadButtons(), s);
    EXPECT_EQ(d->ReadButtons(), 0x3FFFFu);
    EXPECT_EQ(d->ReadButtons(), 0u) << "the script is over: nothing held";

    Fixture none(TestTempDir());
    EXPECT_EQ(none.Open()->ReadButtons(), 0u) << "no button device: nothing held, and no failure";
}

uint16_t Register(const std::string& memory, uint32_t offset)
{
    uint16_t v = 0;
    const int fd = open(memory.c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, &v, 2, static_cast<off_t>(0xC0000000u) + offset), 2);
    close(fd);
    return v;
}

TEST(HandheldDevice, ButtonRegistersAreActiveLowAndOnlyReadOnTheHandheldStartedByItsMenu)
{
    Fixture f(TestTempDir());
    const off_t page = static_cast<off_t>(0xC0000000u);
    {
        const int fd = open(f.memory.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, page + 0x10000), 0);
        close(fd);
    }
    auto setRegisters = [&](uint16_t c, uint16_t dPort, uint16_t m) {
        const int fd = open(f.memory.c_str(), O_RDWR);
        ASSERT_EQ(pwrite(fd, &c, 2, page + handheld_buttons::kPortC), 2);
        ASSERT_EQ(pwrite(fd, &dPort, 2, page + handheld_buttons::kPortD), 2);
        ASSERT_EQ(pwrite(fd, &m, 2, page + handheld_buttons::kPortM), 2);
        close(fd);
    };
    const struct {
        const char* what;
        uint16_t c, d, m;
        uint32_t buttons;
    } cases[] = {
        {"nothing held", 0xFFFF, 0xFFFF, 0xFFFF, 0},
        {"up", 0xFFFF, 0xFFFF, 0xFFFE, 1u << kUp},
        {"up-right and down-left", 0xFFFF, 0xFFFF, static_cast<uint16_t>(~(1u << 7 | 1u << 3)),
         1u << kUpRight | 1u << kDownLeft},
        {"START, A and Y", static_cast<uint16_t>(~(1u << 8 | 1u << 12 | 1u << 15)), 0xFFFF, 0xFFFF,
         1u << kStart | 1u << kA | 1u << kY},
        {"volume up", 0xFFFF, static_cast<uint16_t>(~(1u << 7)), 0xFFFF, 1u << kVolUp},
        {"volume down", 0xFFFF, static_cast<uint16_t>(~(1u << 6)), 0xFFFF, 1u << kVolDown},
        {"every pin low", 0, 0, 0, 0x3FFFF},
    };
    // Not the handheld, or not started by its menu: the page is left alone (no timings
    // written) and the buttons come from the button device, here none.
    setRegisters(0, 0, 0);
    EXPECT_EQ(f.Open(true)->ReadButtons(), 0u) << "not the handheld";
    f.MakeHandheld();
    EXPECT_EQ(f.Open(false)->ReadButtons(), 0u) << "started with options";
    EXPECT_EQ(Register(f.memory, 0x3802), 0u) << "no memory timings either";

    // The handheld started by its menu (the device is never closed here: that would
    // start the fixture's menu program in this test's place).
    std::unique_ptr<Device> d = f.Open(true);
    EXPECT_EQ(Register(f.memory, 0x3802), 0x0011) << "the memory timings went first";
    for (const auto& c : cases) {
        setRegisters(c.c, c.d, c.m);
        EXPECT_EQ(d->ReadButtons(), c.buttons) << c.what;
    }
}

volatile sig_atomic_t Noted = 0;
void NoteSignal(int signal)
{
    Noted = signal;
}

TEST(HandheldDevice, LeavesTheStopSignalsToTheProgram)
{
    // The program's handlers, set before the device opens, stay the only ones: its main
    // loop ends the run after the pass, and the device's Close then hands over.
    const int stops[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction program = {}, saved[3] = {};
    program.sa_handler = NoteSignal;
    sigemptyset(&program.sa_mask);
    program.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(sigaction(stops[i], &program, &saved[i]), 0);
    Fixture f(TestTempDir());
    std::unique_ptr<Device> d = f.Open();
    for (int i = 0; i < 3; ++i) {
        struct sigaction now = {};
        ASSERT_EQ(sigaction(stops[i], nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, NoteSignal) << "signal " << stops[i];
        Noted = 0;
        raise(stops[i]);
        EXPECT_EQ(Noted, stops[i]);
    }
    EXPECT_FALSE(d->QuitRequested()) << "no second flag of the device's own";
    for (int i = 0; i < 3; ++i)
        sigaction(stops[i], &saved[i], nullptr);
}

}  // namespace
