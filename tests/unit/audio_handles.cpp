// Sample and track handles: every replaced speech clip and track is freed once the mixer
// no longer plays it, none while it plays, and the device's fixed tables never fill up.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/device.h"
#include "device/sound_file.h"
#include "program/startup.h"
#include "services/audio.h"
#include "services/datafile.h"

namespace {

// Hands out handles from tables as small as the SDL and headless devices' own; a file
// whose name holds "missing" does not load. Channel 0 plays the last clip started
// while `playing` is set.
class HandleCounter final : public NullDevice {
public:
    std::set<int> samples, tracks;
    bool playing = false;
    int playingSample = -1;
    int playingTrack = -1;
    int refused = 0;  // loads the full table turned away

    int LoadSound(const std::string& path) override { return Load(path, samples, kSampleHandles); }
    void FreeSound(int sample) override
    {
        EXPECT_EQ(samples.count(sample), 1u) << "freed handle " << sample << " is not loaded";
        EXPECT_FALSE(playing && sample == playingSample)
            << "freed clip " << sample << " while it plays";
        samples.erase(sample);
    }
    bool PlaySound(int sample) override
    {
        if (!samples.count(sample))
            return false;
        playingSample = sample;
        return true;
    }
    bool SoundPlaying() override { return playing; }
    int LoadMusic(const std::string& path) override { return Load(path, tracks, kMusicHandles); }
    void PlayMusic(int music) override { playingTrack = music; }
    void FreeMusic(int music) override
    {
        EXPECT_EQ(tracks.count(music), 1u) << "freed track " << music << " is not loaded";
        EXPECT_NE(music, playingTrack) << "freed the track that plays";
        tracks.erase(music);
    }

private:
    int Load(const std::string& path, std::set<int>& live, int capacity)
    {
        if (path.find("missing") != std::string::npos)
            return -1;
        for (int h = 0; h < capacity; ++h)
            if (live.insert(h).second)
                return h;
        ++refused;
        return -1;
    }
};

class AudioHandles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        SetDevice(&device);
        gDataRoot = "/nonexistent";
        LoadEffects();
        ASSERT_EQ(device.samples.size(), 8u);
    }
    void TearDown() override
    {
        SetDevice(nullptr);
        gDataRoot.clear();
    }
    // Speech clip n, which loads unless `missing`.
    void Speak(uint8_t n, bool missing = false)
    {
        gDataRoot = missing ? "/missing" : "/nonexistent";
        PlaySpeech(n);
        gDataRoot = "/nonexistent";
    }
    HandleCounter device;
};

TEST_F(AudioHandles, AClipThatFailsToLoadLeaksNoneBeforeIt)
{
    device.playing = true;
    Speak(20);        // plays on
    Speak(21, true);  // missing: clip 20 goes on playing
    EXPECT_EQ(device.samples.size(), 9u);
    Speak(22);  // cuts clip 20 off: now it can go
    EXPECT_EQ(device.samples.size(), 9u);
    device.playing = false;
    PlayEffect(3);
    EXPECT_EQ(device.samples.size(), 9u);  // the effects and clip 22
    EXPECT_EQ(device.refused, 0);
}

TEST_F(AudioHandles, LongSessionsStayWithinTheTables)
{
    // Clips replaced while playing, cut off by effects, missing now and then; tracks
    // replaced, missing, paused.
    for (int round = 0; round < 200; ++round) {
        device.playing = round % 3 != 0;
        Speak(static_cast<uint8_t>(20 + round % 7), round % 5 == 0);
        if (round % 4 == 0)
            PlayEffect(static_cast<uint8_t>(round % 8));
        StartMusic(static_cast<uint8_t>(round % 6 == 0 ? 128 : round % 16));
        ASSERT_LE(device.samples.size(), static_cast<size_t>(kSampleHandles)) << "round " << round;
        ASSERT_LE(device.tracks.size(), static_cast<size_t>(kMusicHandles)) << "round " << round;
    }
    EXPECT_EQ(device.refused, 0);
    device.playing = false;
    PlayEffect(0);
    EXPECT_LE(device.samples.size(), 9u);
}

}  // namespace
