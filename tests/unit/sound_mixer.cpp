// sound_mixer.cpp -- every built sound opens with SDL_mixer exactly as the game opens it.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The mixer is opened once for the whole run, like the game does, and never closed:
// Mix_CloseAudio of this SDL_mixer build crashes, and the process exit frees it all.
class MixerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    }
};
::testing::Environment* const kMixer = ::testing::AddGlobalTestEnvironment(new MixerEnvironment);

std::string DataPath(const std::string& name)
{
    return std::string(COVERT_SOUND_DATA) + "/" + name;
}

// Seconds of a chunk as the opened mixer holds it: 22050 Hz, mono, 2 bytes a sample.
double ChunkSeconds(const Mix_Chunk* chunk)
{
    return chunk->alen / 2.0 / 22050.0;
}

struct WavCase {
    std::string file;
    double minSeconds, maxSeconds;
};

std::vector<WavCase> WavCases()
{
    std::vector<WavCase> cases = {
        {"s0.wav", 0.02, 0.1}, {"s1.wav", 0.01, 0.1}, {"s2.wav", 0.05, 0.5}, {"s3.wav", 0.05, 0.5},
        {"s4.wav", 0.05, 0.5}, {"s5.wav", 0.1, 0.8},  {"s6.wav", 0.03, 0.5}, {"s7.wav", 0.1, 0.8},
    };
    for (int n = 0; n <= 7; ++n)
        cases.push_back({"e" + std::to_string(n) + ".wav", 0.3, 2.5});
    // Message k of level L is clip 20 + 10 L + k, for the messages the levels hold.
    const int messagesPerLevel[6] = {6, 4, 3, 4, 1, 2};
    for (int level = 0; level < 6; ++level)
        for (int k = 0; k < messagesPerLevel[level]; ++k)
            cases.push_back({"e" + std::to_string(20 + 10 * level + k) + ".wav", 1.0, 12.0});
    return cases;
}

class WavFile : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavFile, LoadsLikeTheGameAndFitsItsLength)
{
    const WavCase& c = GetParam();
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(DataPath(c.file).c_str(), "rb"), 1);
    ASSERT_NE(chunk, nullptr) << c.file << ": " << Mix_GetError();
    EXPECT_GE(ChunkSeconds(chunk), c.minSeconds) << c.file;
    EXPECT_LE(ChunkSeconds(chunk), c.maxSeconds) << c.file;
    EXPECT_NE(Mix_PlayChannelTimed(0, chunk, 0, -1), -1) << Mix_GetError();
    Mix_HaltChannel(0);
    Mix_FreeChunk(chunk);
}

INSTANTIATE_TEST_SUITE_P(AllClips, WavFile, ::testing::ValuesIn(WavCases()),
                         [](const ::testing::TestParamInfo<WavCase>& p) {
                             std::string name = p.param.file;
                             return name.substr(0, name.find('.'));
                         });

class MusicTrack : public ::testing::TestWithParam<int> {};

TEST_P(MusicTrack, LoadsAndStartsLooping)
{
    std::string path = DataPath(std::to_string(GetParam()) + ".ogg");
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    ASSERT_NE(music, nullptr) << path << ": " << Mix_GetError();
    EXPECT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    Mix_HaltMusic();
    Mix_FreeMusic(music);
}

INSTANTIATE_TEST_SUITE_P(Tracks0To15, MusicTrack, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "Track" + std::to_string(p.param);
                         });

}  // namespace
