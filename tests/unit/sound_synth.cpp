// sound_synth.cpp -- the synthesiser's sources: loops that join, effects at their
// level, and source mistakes reported with their line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "audio_io.h"
#include "covert_run.h"
#include "effects.h"
#include "music.h"

using namespace covert_sound;

namespace {

// Writes a source file and gives its path for a parser to open. The unnamed stream is destroyed at
// the end of its statement, which flushes and closes the file before the path is returned. A name
// used twice overwrites the earlier file.
std::string WriteSource(const std::string& name, const std::string& text)
{
    std::string path = ScratchDir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// 120 beats a minute, 2 rows a beat: one row is 0.25 s; 80 rows make a 20 s loop.
const char* kHeader =
    "tempo 120\nrows 2\n"
    "inst pad saw vol 0.3 adsr 0.01 0.2 0.8 1.5\n"
    "drum k sine vol 0.5 freq 150 40 decay 0.2\n";

// The pad line has 4 + 18 * 4 + 4 = 80 rows. C4 starts at row 76, and the "-" that opens the line
// holds it through row 0 of the next pass, so its release begins 0.25 s into the loop.
TEST(SoundMusic, LoopStartCarriesTheTailOfItsEnd)
{
    // The last note holds into the first row of the next pass and then rings for 1.5 s:
    // the loop must begin with that sound, not with silence.
    std::string path = WriteSource("tail.mus", std::string(kHeader) +
                                                   "pattern A\n"
                                                   "pad - . . . [. . . .]*18 C4 - - -\n"
                                                   "drums [k . . .]*20\n"
                                                   "end\nsong A\n");
    MusicSource music;
    std::string error;
    ASSERT_TRUE(ParseMusic(path, music, error)) << error;
    RenderedLoop loop = RenderMusic(music, 22050);
    // 80 rows of 0.25 s: the ringing tail must be folded into the start, not added as extra
    // length.
    ASSERT_EQ(loop.samples.size(), 20u * 22050u);
    EXPECT_LT(loop.continuationError, 1e-4);
    // 0.5 s in, only the released note (no drum: those fall silent after 0.2 s) is heard.
    float tail = 0;
    // A window from 0.5 s to 0.6 s. The drum of row 0 has ended and the next one comes at row 4,
    // which is 1 s in.
    for (size_t i = 11025; i < 11025 + 2205; ++i)
        tail = std::max(tail, std::fabs(loop.samples[i]));
    EXPECT_GT(tail, 0.05f);
    // The join: stepping from the last sample to the first is an ordinary step.
    EXPECT_LT(std::fabs(loop.samples.back() - loop.samples.front()), 0.05f);
}

// The two pad lines give 8 + 4 and 4 + 4 rows, 20 in all. The 2-row drum line is repeated ten
// times to match, so its even rows hold k.
TEST(SoundMusic, GroupsRepeatAndShortLinesFillThePattern)
{
    std::string path =
        WriteSource("groups.mus", std::string(kHeader) +
                                      "pattern A\n"
                                      "pad [C4 - D4 .]*2 E4 - - -\n"
                                      "pad [F4 .]*2 [G4]*4\n"  // continues the same channel
                                      "drums k .\n"
                                      "end\nsong A A+2 A-12 A A\n");
    MusicSource music;
    std::string error;
    ASSERT_TRUE(ParseMusic(path, music, error)) << error;
    const Pattern& p = music.patterns[0];
    // ASSERT stops here on a wrong length, before the fixed indexes below could reach past the end
    // of a channel.
    ASSERT_EQ(p.length, 20);
    const std::vector<Step>& pad = p.channels.at("pad");
    EXPECT_EQ(pad[4].kind, Step::Note);
    EXPECT_EQ(pad[4].note, 60);  // C4
    EXPECT_EQ(pad[7].kind, Step::Rest);
    EXPECT_EQ(pad[19].note, 67);  // G4
    EXPECT_EQ(p.channels.at("drums").size(), 20u);
    EXPECT_EQ(p.channels.at("drums")[18].drums, "k");
    ASSERT_EQ(music.song.size(), 5u);
    EXPECT_EQ(music.song[1].transpose, 2);
    EXPECT_EQ(music.song[2].transpose, -12);
    // 5 song entries of 20 rows make 100 rows. One row is 5512.5 samples, so the product is taken
    // before halving; rounding each row down to 5512 would lose 50 samples over the song.
    EXPECT_EQ(RenderMusic(music, 22050).samples.size(), 100u * 11025u / 2u);
}

struct BadSource {
    // Becomes both the file name and the test name, so it must be unique and hold just letters,
    // digits and underscores.
    const char* what;
    const char* body;
    const char* expect;  // part of the error message
};

class SoundMusicErrors : public ::testing::TestWithParam<BadSource> {};

TEST_P(SoundMusicErrors, NamesTheLine)
{
    const BadSource& c = GetParam();
    std::string path =
        WriteSource(std::string("bad_") + c.what + ".mus", std::string(kHeader) + c.body);
    MusicSource music;
    std::string error;
    EXPECT_FALSE(ParseMusic(path, music, error));
    // Looks for a part of the message, so the path in front of the line number does not matter.
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundMusicErrors,
    ::testing::Values(
        BadSource{"note", "pattern A\npad H4 - . .\nend\nsong A\n", ":6: 'H4' is not a note"},
        BadSource{"uneven", "pattern A\npad C4 - -\ndrums k . . .\nend\nsong A\n",
                  ":8: channel 'pad' has 3 rows"},
        BadSource{"drum", "pattern A\ndrums k x\nend\nsong A\n", ":6: unknown drum 'x'"},
        BadSource{"channel", "pattern A\nlead C4\nend\nsong A\n", ":6: 'lead' is neither"},
        BadSource{"song", "pattern A\npad C4\nend\nsong A B\n", ":8: no pattern 'B'"},
        BadSource{"open", "pattern A\npad C4\n", "has no 'end'"},
        BadSource{"group", "pattern A\npad [C4 D4\nend\nsong A\n", "'[' without ']'"},
        BadSource{"huge_repeat", "pattern A\npad [C4 D4]*99999999999\nend\nsong A\n",
                  ":6: a repeat count is 1 to 256, not '99999999999'"},
        BadSource{"zero_repeat", "pattern A\npad [C4 D4]*0\nend\nsong A\n",
                  ":6: a repeat count is 1 to 256, not '0'"}),
    [](const ::testing::TestParamInfo<BadSource>& p) { return std::string(p.param.what); });

// The first layer lasts 0.01 + 0.05 + 0.1 = 0.16 s. The second, with its delay, lasts 0.1 + 0.01 +
// 0 + 0.2 = 0.31 s and sets the length.
TEST(SoundEffect, ScaledToItsPeakAndAsLongAsItsLongestLayer)
{
    std::string path =
        WriteSource("two.sfx",
                    "peak 0.5\n"
                    "layer\nwave square\nfreq 440 220\nattack 0.01\nhold 0.05\ndecay 0.1\n"
                    "layer\nwave noise\nfreq 8000\ndelay 0.1\nattack 0.01\nhold 0\ndecay 0.2\n");
    EffectSource effect;
    std::string error;
    ASSERT_TRUE(ParseEffect(path, effect, error)) << error;
    std::vector<float> s = RenderEffect(effect, 22050);
    float peak = 0;
    for (float x : s)
        peak = std::max(peak, std::fabs(x));
    // The peak is measured on the finished mix, so the two layers together must reach 0.5, however
    // much they overlap.
    EXPECT_NEAR(peak, 0.5f, 1e-4);
    EXPECT_NEAR(s.size() / 22050.0, 0.31, 0.001);
    // The sound has to start and end close to silence, since a jump at either end would be heard
    // as a click.
    EXPECT_LT(std::fabs(s.front()), 0.01f);
    EXPECT_LT(std::fabs(s.back()), 0.01f);
}

TEST(SoundMeasure, OnsetShareIsTheEnergyOfTheFirst80Ms)
{
    // 22050 Hz: the first 80 ms are 1764 samples.
    struct Case {
        size_t loud, quiet;  // samples at 0.5, then at 0.25
        double share;
    };
    // Energy goes with the square: 0.25 a sample when loud, 0.0625 when quiet. So 1764 loud
    // samples weigh 441 and 1764 * 4 quiet ones also 441, a share of 0.5; with 1764 quiet ones it
    // is 441 / 551.25 = 0.8. A sound that ends within the window has a share of 1.
    const Case cases[] = {{1764, 0, 1.0}, {1764, 1764 * 4, 0.5}, {1764, 1764, 0.8}, {0, 1764, 1.0}};
    for (const Case& c : cases) {
        std::vector<float> s(c.loud, 0.5f);
        s.insert(s.end(), c.quiet, 0.25f);
        EXPECT_NEAR(MeasureSound(s, 22050).onsetShare, c.share, 1e-6) << c.loud << " + " << c.quiet;
    }
}

TEST(SoundEffect, RejectsKeysOutsideALayer)
{
    std::string path = WriteSource("nolayer.sfx", "peak 0.5\nfreq 440\n");
    EffectSource effect;
    std::string error;
    EXPECT_FALSE(ParseEffect(path, effect, error));
    EXPECT_NE(error.find(":2: 'freq' before the first 'layer'"), std::string::npos) << error;
}

}  // namespace
