// The handheld's own mixer and music format: what the game relies on from SDL_mixer
// (channel 0 replaced by a new clip, volume / 128 truncated toward zero, the sum clipped
// to 16 bits, music that loops without a seam and pauses), and the clips and tracks as
// the device loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "covert_run.h"
#include "device/music_codec.h"
#include "device/soft_mixer.h"
#include "wave_fixture.h"

namespace {

std::vector<int16_t> Mixed(SoftMixer& mixer, uint32_t n)
{
    std::vector<int16_t> out(n, 12345);
    mixer.Mix(out.data(), n);
    return out;
}

// A loop as the music tool renders one: two tones and a square wave, each a whole
// number of periods long, so the end leads into the start.
std::vector<int16_t> TestLoop(uint32_t n)
{
    std::vector<int16_t> s(n);
    const double pi = 3.14159265358979;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const int square = ((i + 35) / 70) % 2 ? 2500 : -2500;
        s[i] = static_cast<int16_t>(9000 * std::sin(2 * pi * 50 * t) +
                                    4000 * std::sin(2 * pi * 333 * t) + square);
    }
    return s;
}

std::string WriteTrack(const std::string& path, const std::vector<int16_t>& pcm,
                       uint32_t rate = kOutputRate)
{
    const std::vector<uint8_t> bytes =
        music_codec::Encode(pcm.data(), static_cast<uint32_t>(pcm.size()), rate);
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

Clip* InMemory(Clip& clip, std::vector<int16_t> samples)
{
    clip.Assign(std::move(samples));
    return &clip;
}

TEST(HandheldMixer, NewClipOnChannelZeroReplacesTheOld)
{
    SoftMixer mixer;
    Clip a, b;
    InMemory(a, std::vector<int16_t>(2000, 1000));
    InMemory(b, std::vector<int16_t>(50, -500));
    mixer.Play(&a);
    EXPECT_EQ(Mixed(mixer, 100), std::vector<int16_t>(100, 1000));
    mixer.Play(&b);
    const std::vector<int16_t> out = Mixed(mixer, 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[i], i < 50 ? -500 : 0) << i;  // none of the first clip is left
    EXPECT_FALSE(mixer.Playing());
    // A clip mixed to its last sample no longer plays; one started again plays from its start.
    mixer.Play(&a);
    EXPECT_TRUE(mixer.Plays(&a));
    Mixed(mixer, 1999);
    EXPECT_TRUE(mixer.Playing());
    Mixed(mixer, 1);
    EXPECT_FALSE(mixer.Playing());
}

TEST(HandheldMixer, VolumeScalesAsSdlMixerDoes)
{
    const struct {
        int16_t sample;
        int volume;
        int16_t out;
    } cases[] = {
        {32767, 128, 32767},  {-32768, 128, -32768}, {10000, 100, 7812},
        {-10000, 100, -7812}, {-3, 100, -2},  // truncated toward zero, not down
        {3, 42, 0},           {-32768, 127, -32512}, {1234, 0, 0},
        {1000, 300, 1000},  // above 128 counts as 128
    };
    for (const auto& c : cases) {
        SoftMixer mixer;
        Clip clip;
        mixer.SetVolume(c.volume);
        mixer.Play(InMemory(clip, std::vector<int16_t>(4, c.sample)));
        EXPECT_EQ(Mixed(mixer, 4)[3], c.out) << c.sample << " at " << c.volume;
    }
    SoftMixer mixer;
    mixer.SetVolume(64);
    mixer.SetVolume(-1);  // asks, changes nothing
    EXPECT_EQ(mixer.Volume(), 64);
}

TEST(HandheldMixer, SumClipsToSixteenBits)
{
    const std::string dir = TestTempDir();
    for (const int16_t level : {30000, -30000}) {
        const std::vector<int16_t> loud(22050, level);
        MusicTrack track;
        ASSERT_TRUE(track.Open(WriteTrack(dir + "/loud.cva", loud)));
        SoftMixer mixer;
        mixer.PlayMusic(&track);
        Clip clip;
        mixer.Play(InMemory(clip, std::vector<int16_t>(1000, level)));
        const std::vector<int16_t> out = Mixed(mixer, 2000);
        // The track's first samples approach the level from zero; once there, the sum clips.
        EXPECT_EQ(out[900], level > 0 ? 32767 : -32768);
        EXPECT_NEAR(out[1500], level, 300) << "music alone after the clip";
    }
}

TEST(HandheldMixer, MusicLoopsWithoutASeamAndPauses)
{
    const std::string dir = TestTempDir();
    const uint32_t n = 23100;  // not a whole number of blocks; 165 square periods
    const std::vector<int16_t> source = TestLoop(n);
    MusicTrack track;
    ASSERT_TRUE(track.Open(WriteTrack(dir + "/loop.cva", source)));
    SoftMixer mixer;
    mixer.PlayMusic(&track);
    // Three times round in pieces that straddle block ends and the loop's end.
    std::vector<int16_t> out;
    for (uint32_t piece = 0; out.size() < 3 * n; piece = (piece * 7 + 331) % 1500) {
        const std::vector<int16_t> part = Mixed(mixer, piece + 1);
        out.insert(out.end(), part.begin(), part.end());
    }
    double signal = 0, noise = 0;
    int biggestStep = 0;
    for (uint32_t i = 0; i < n; ++i) {
        ASSERT_EQ(out[i], out[i + n]) << "every time round the same samples, at " << i;
        ASSERT_EQ(out[i], out[i + 2 * n]) << i;
        signal += static_cast<double>(source[i]) * source[i];
        noise += static_cast<double>(out[i] - source[i]) * (out[i] - source[i]);
        if (i > 0)
            biggestStep = std::max(biggestStep, std::abs(out[i] - out[i - 1]));
    }
    // Square edges are the hardest for the format (the step has to grow into them).
    EXPECT_GT(10 * std::log10(signal / noise), 20.0) << "the decoded loop follows its source";
    EXPECT_LE(std::abs(out[n] - out[n - 1]), biggestStep)
        << "the join is no bigger a step than the loop takes";

    // Paused, the music stays silent; started again, it begins at its start.
    mixer.PauseMusic();
    EXPECT_EQ(Mixed(mixer, 300), std::vector<int16_t>(300, 0));
    mixer.PlayMusic(&track);
    const std::vector<int16_t> again = Mixed(mixer, 500);
    EXPECT_EQ(again, std::vector<int16_t>(out.begin(), out.begin() + 500));
    // The music's volume is the music's own.
    mixer.SetMusicVolume(64);
    mixer.SetVolume(0);
    mixer.PlayMusic(&track);
    const std::vector<int16_t> half = Mixed(mixer, 500);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(half[i], out[i] * 64 / 128) << i;
}

TEST(HandheldMixer, TrackFilesThatAreNotTheFormatAreRefused)
{
    const std::string dir = TestTempDir();
    const std::vector<int16_t> pcm = TestLoop(5040);
    std::vector<uint8_t> good = music_codec::Encode(pcm.data(), 5040, kOutputRate);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"Ogg", "OggS\0\x02 and so on and so forth"},
        {"cut short", std::string(good.begin(), good.end() - 1)},
        {"one byte long", std::string(good.begin(), good.end()) + "x"},
        {"another rate",
         [&] {
             const std::vector<uint8_t> b = music_codec::Encode(pcm.data(), 5040, 44100);
             return std::string(b.begin(), b.end());
         }()},
        {"odd block",
         [&] {
             std::string b(good.begin(), good.end());
             b[12] = 3;
             return b;
         }()},
    };
    for (const auto& c : cases) {
        WriteBytes(dir + "/bad.cva", c.bytes);
        MusicTrack track;
        EXPECT_FALSE(track.Open(dir + "/bad.cva")) << c.what;
        EXPECT_FALSE(track.IsOpen()) << c.what;
    }
    MusicTrack track;
    EXPECT_FALSE(track.Open(dir + "/missing.cva"));
    WriteBytes(dir + "/good.cva", std::string(good.begin(), good.end()));
    EXPECT_TRUE(track.Open(dir + "/good.cva"));
}

TEST(HandheldMixer, ClipsLoadAsMonoSixteenBitsAtTheOutputRate)
{
    const std::string dir = TestTempDir();
    const struct {
        const char* what;
        std::string file;
        std::vector<int16_t> want;
    } cases[] = {
        {"16-bit mono",
         WaveFile({WaveChunk("fmt ", WaveFormat(22050)),
                   WaveChunk("data", Pcm16({1, -2, 300, -32768}))}),
         {1, -2, 300, -32768}},
        {"8-bit is unsigned",
         WaveFile({WaveChunk("fmt ", WaveFormat(22050, 1, 8)),
                   WaveChunk("data", std::string("\x80\xff\x00", 3))}),
         {0, 127 * 256, -128 * 256}},
        {"stereo pairs averaged",
         WaveFile({WaveChunk("fmt ", WaveFormat(22050, 2)),
                   WaveChunk("data", Pcm16({1000, 3000, -7, -8}))}),
         {2000, -7}},
        {"half the rate: twice the samples, interpolated",
         WaveFile(
             {WaveChunk("fmt ", WaveFormat(11025)), WaveChunk("data", Pcm16({0, 1000, -1000}))}),
         {0, 500, 1000, 0, -1000, -1000}},
    };
    for (const auto& c : cases) {
        WriteBytes(dir + "/clip.wav", c.file);
        std::vector<int16_t> got;
        WavFacts facts;
        ASSERT_TRUE(LoadClip(dir + "/clip.wav", got, facts)) << c.what;
        EXPECT_EQ(got, c.want) << c.what;
    }
    WriteBytes(dir + "/clip.wav", "RIFF....WAVE");
    std::vector<int16_t> got;
    WavFacts facts;
    EXPECT_FALSE(LoadClip(dir + "/clip.wav", got, facts));
}

TEST(HandheldMixer, LongClipsPlayFromTheirFileAsFromMemory)
{
    const std::string dir = TestTempDir();
    std::vector<int16_t> samples(100000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 7919 % 65536 - 32768);
    WriteBytes(dir + "/long.wav",
               WaveFile({WaveChunk("LIST", "INFOabcd"), WaveChunk("fmt ", WaveFormat(22050)),
                         WaveChunk("data", Pcm16(samples))}));
    Clip streamed;
    uint64_t passes = 0;
    ASSERT_TRUE(streamed.Load(dir + "/long.wav", passes));
    EXPECT_TRUE(streamed.Streamed());
    EXPECT_EQ(passes, (100000u * 25 + 22049) / 22050);
    SoftMixer mixer;
    mixer.Play(&streamed);
    std::vector<int16_t> out;
    while (mixer.Playing()) {
        const std::vector<int16_t> part = Mixed(mixer, 882);
        out.insert(out.end(), part.begin(), part.end());
    }
    ASSERT_EQ(out.size(), 114u * 882);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 100000, out.end()),
              std::vector<int16_t>(out.size() - 100000, 0));

    // A short clip is held in memory; one that fails the checks loads as nothing.
    WriteBytes(dir + "/short.wav",
               WaveFile({WaveChunk("fmt ", WaveFormat(22050)), WaveChunk("data", Pcm16({5, 6}))}));
    Clip held;
    ASSERT_TRUE(held.Load(dir + "/short.wav", passes));
    EXPECT_FALSE(held.Streamed());
    EXPECT_EQ(held.Count(), 2u);
    WriteBytes(dir + "/short.wav", "RIFF");
    EXPECT_FALSE(held.Load(dir + "/short.wav", passes));
}

}  // namespace
