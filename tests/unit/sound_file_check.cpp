// The checks both devices make before a sound file reaches a mixer: which WAV layouts
// pass, how long a clip lasts in passes, which files begin as Ogg Vorbis streams.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "covert_run.h"
#include "device/sound_file.h"
#include "wave_fixture.h"

namespace {

const std::string kSamples(4410, '\0');  // 0.1 s of mono 16-bit samples at 22050 Hz
const std::string kFormat = WaveChunk("fmt ", WaveFormat(22050));
// Uses kSamples, so it must stay below it: objects at namespace scope in one file are initialised
// from top to bottom.
const std::string kData = WaveChunk("data", kSamples);

// Runs CheckWav on bytes in memory. The facts are copied out even when the check fails, so a
// caller should look at the result before using them.
bool Check(const std::string& bytes, WavFacts* facts = nullptr)
{
    WavFacts f;
    const bool ok = CheckWav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), f);
    if (facts)
        *facts = f;
    return ok;
}

struct Layout {
    const char* what;
    // A std::string and not a char pointer, because WAV bytes contain zeros that would end a C
    // string.
    std::string bytes;
    bool accepted;
};

TEST(WavCheck, TakesOnlyWhatTheMixerReadsSafely)
{
    // The third argument of WaveChunk sets the size the chunk claims, apart from the bytes it
    // holds. The two huge sizes probe 32-bit wrap: 0xFFFFFFF8 plus the 8-byte chunk header is 0,
    // and 0xFFFFFFFF plus 8 is 7, so a sum kept in 32 bits would step to a wrong place inside the
    // file. With the pad byte after the 7-byte LIST, the next tag starts one byte late and no
    // longer reads as "fmt ".
    const Layout cases[] = {
        {"format then data", WaveFile({kFormat, kData}), true},
        {"stereo 8-bit at 44.1 kHz", WaveFile({WaveChunk("fmt ", WaveFormat(44100, 2, 8)), kData}),
         true},
        {"LIST and fact before the format",
         WaveFile({WaveChunk("LIST", "INFO"), WaveChunk("fact", "abcd"), kFormat, kData}), true},
        {"any chunk between format and data", WaveFile({kFormat, WaveChunk("junk", "xyz"), kData}),
         true},
        // The mixer steps by the exact length: an odd chunk has no pad byte after it.
        {"an odd LIST chunk, no pad byte", WaveFile({WaveChunk("LIST", "INFOabc"), kFormat, kData}),
         true},
        {"an odd LIST chunk, then a pad byte",
         WaveFile({WaveChunk("LIST", "INFOabc") + '\0', kFormat, kData}), false},
        {"the lowest rate", WaveFile({WaveChunk("fmt ", WaveFormat(kWavMinRate)), kData}), true},
        {"the highest rate", WaveFile({WaveChunk("fmt ", WaveFormat(kWavMaxRate)), kData}), true},
        {"below the lowest rate", WaveFile({WaveChunk("fmt ", WaveFormat(kWavMinRate - 1)), kData}),
         false},
        {"above the highest rate",
         WaveFile({WaveChunk("fmt ", WaveFormat(kWavMaxRate + 1)), kData}), false},
        {"rate 0", WaveFile({WaveChunk("fmt ", WaveFormat(0)), kData}), false},
        {"3 channels", WaveFile({WaveChunk("fmt ", WaveFormat(22050, 3)), kData}), false},
        {"24 bits", WaveFile({WaveChunk("fmt ", WaveFormat(22050, 1, 24)), kData}), false},
        {"floating point", WaveFile({WaveChunk("fmt ", WaveFormat(22050, 1, 32, 3)), kData}),
         false},
        {"ADPCM", WaveFile({WaveChunk("fmt ", WaveFormat(22050, 1, 4, 2)), kData}), false},
        {"a format chunk of 14 bytes",
         WaveFile({WaveChunk("fmt ", WaveFormat(22050).substr(0, 14)), kData}), false},
        {"data before the format", WaveFile({kData, kFormat}), false},
        {"another chunk before the format", WaveFile({WaveChunk("junk", "abcd"), kFormat, kData}),
         false},
        {"no data chunk", WaveFile({kFormat}), false},
        {"an empty data chunk", WaveFile({kFormat, WaveChunk("data", "")}), false},
        {"data longer than the file",
         WaveFile({kFormat, WaveChunk("data", kSamples, kSamples.size() + 1)}), false},
        {"a chunk of 0xFFFFFFF8 bytes",
         WaveFile({WaveChunk("LIST", "", 0xFFFFFFF8u), kFormat, kData}), false},
        {"a chunk of 0xFFFFFFFF bytes",
         WaveFile({kFormat, WaveChunk("junk", "", 0xFFFFFFFFu), kData}), false},
        {"a header cut short", WaveFile({kFormat, kData}).substr(0, 30), false},
        {"RIFF but not WAVE", "RIFF\x04\0\0\0AVI " + kFormat + kData, false},
        {"an AIFF file", AiffFile(22050, 2205), false},
        {"nothing", "", false},
    };
    // EXPECT lets the loop go on after a mismatch, so one run shows all the layouts that fail.
    for (const Layout& c : cases)
        EXPECT_EQ(Check(c.bytes), c.accepted) << c.what;
}

TEST(WavCheck, ClipLengthInPassesRoundsUp)
{
    // A pass is 0.04 s, which is 882 samples at 22050 Hz. So 882 samples take 1 pass, 883 take 2,
    // and 2205 last 0.1 s, or 2.5 passes, rounded up to 3. The stereo rows of one second still
    // take 25: the length must not grow with channels or sample width.
    const struct {
        uint32_t samples, rate;
        uint16_t channels, bits;
        uint64_t passes;
    } cases[] = {
        {2205, 22050, 1, 16, 3},  {882, 22050, 1, 16, 1},    {883, 22050, 1, 16, 2},
        {22050, 22050, 2, 8, 25}, {44100, 44100, 2, 16, 25}, {1, 8000, 1, 8, 1},
    };
    for (const auto& c : cases) {
        WavFacts facts;
        // ASSERT, because the length below means nothing for facts of a rejected file.
        ASSERT_TRUE(Check(SilentWave(c.samples, c.rate, c.channels, c.bits), &facts)) << c.samples;
        EXPECT_EQ(WavPasses(facts), c.passes) << c.samples << " samples at " << c.rate << " Hz";
    }
}

TEST(WavCheck, FilesAreReadOnlyWhenRegular)
{
    const std::string dir = TestTempDir();
    WriteBytes(dir + "/good.wav", SilentWave(2205));
    // The chunk claims 0xFFFFFFF0 bytes but holds 4410.
    WriteBytes(dir + "/bad.wav", WaveFile({kFormat, WaveChunk("data", kSamples, 0xFFFFFFF0u)}));
    // Opening a FIFO to read normally blocks until a writer appears, and none ever does here, so a
    // check that opened it that way would hang the test. mkfifo also fails if the name exists, so
    // the directory must not hold one from an earlier run.
    ASSERT_EQ(mkfifo((dir + "/fifo.wav").c_str(), 0644), 0);
    WavFacts facts;
    EXPECT_TRUE(CheckWavFile(dir + "/good.wav", facts));
    // Read before the next call, which is handed the same facts object.
    EXPECT_EQ(WavPasses(facts), 3u);
    EXPECT_FALSE(CheckWavFile(dir + "/bad.wav", facts));
    EXPECT_FALSE(CheckWavFile(dir + "/fifo.wav", facts));  // returns at once, reads nothing
    EXPECT_FALSE(CheckWavFile(dir, facts));
    EXPECT_FALSE(CheckWavFile(dir + "/missing.wav", facts));
}

TEST(OggCheck, AStreamMustOpenWithTheVorbisHeader)
{
    const std::string dir = TestTempDir();
    // A real track from the built data, so this test needs that data to be in place before it
    // runs.
    const std::string built = std::string(COVERT_BUILT_DATA) + "/0.ogg";
    EXPECT_TRUE(CheckOggFile(built));
    // The third row needs the explicit length 6, or the string would end at the first zero. Byte 5
    // of an Ogg page holds its flags; zero there leaves the beginning-of-stream flag unset.
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"OggS and noise", "OggS" + std::string(300, '\x5a')},
        {"a WAV file", SilentWave(2205)},
        {"a page that does not open the stream",
         std::string("OggS\0\0", 6) + std::string(30, '\x01')},
        {"nothing", ""},
    };
    for (const auto& c : bad) {
        // Each row reuses one path, so a row tests its own bytes only if the write replaces the
        // old content.
        WriteBytes(dir + "/bad.ogg", c.bytes);
        EXPECT_FALSE(CheckOggFile(dir + "/bad.ogg")) << c.what;
    }
}

}  // namespace
