// Message reading: phase lengths under every input, the speech pictures, clips and the
// music that comes back.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/random.h"
#include "services/state.h"

namespace {

class MessageReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // Picture n is filled with colour n, so the canvas tells which one was drawn.
        for (int n = 0; n < 32; ++n)
            std::memset(&gCanvas.ImageBank[n * kImageBytes], n, kImageBytes);
    }

    // Enters reading as the play frame does.
    static void Enter()
    {
        gWorld.GameplaySubState = 2;
        gSurvivors.MessageCounter = 0;
        gSurvivors.MessagePhase = 0;
    }

    static void Frame()
    {
        ClearFrame();
        UpdateGameplayScene();
        ++gLoop.FrameCounter;
    }

    // Frames spent in each phase, with the button and the speech channel as given by
    // `button(frame)` and `busy(frame)` (frame counted from 1 within the reading).
    template <class Button, class Busy>
    static std::vector<int> PhaseLengths(Button button, Busy busy)
    {
        std::vector<int> lengths(3, 0);
        for (int frame = 1; gWorld.GameplaySubState == 2 && frame < 5000; ++frame) {
            gInput.AnyButton = button(frame);
            gLoop.ChannelBusy = busy(frame);
            const uint8_t phase = gSurvivors.MessagePhase;
            Frame();
            ++lengths.at(phase);
        }
        return lengths;
    }
};

TEST_F(MessageReading, PhaseLengthsFollowButtonsAndSpeech)
{
    struct Case {
        const char* name;
        uint16_t button;  // AnyButton throughout
        uint8_t busy;     // ChannelBusy throughout
        std::vector<int> lengths;
    } cases[] = {
        {"button held", 2, 1, {12, 11, 11}},
        {"no button, endless speech", 0, 1, {122, 801, 121}},
        {"no button, speech shorter than 11 frames", 0, 0, {122, 11, 121}},
    };
    for (const Case& c : cases) {
        Enter();
        const auto lengths =
            PhaseLengths([&](int) { return c.button; }, [&](int) { return c.busy; });
        EXPECT_EQ(lengths, c.lengths) << c.name;
        EXPECT_EQ(gWorld.GameplaySubState, 0);
    }
}

TEST_F(MessageReading, PressReleasedBeforeThe12thFrameIsIgnored)
{
    Enter();
    const auto lengths = PhaseLengths([](int frame) { return frame >= 3 && frame <= 11 ? 1 : 0; },
                                      [](int) { return 1; });
    EXPECT_EQ(lengths[0], 122);
}

TEST_F(MessageReading, SpeechEndsWhenTheChannelFalls)
{
    Enter();
    // The prompt times out after 122 frames; the clip then plays for 40 frames.
    const auto lengths =
        PhaseLengths([](int) { return 0; }, [](int frame) { return frame < 123 + 40 ? 1 : 0; });
    EXPECT_EQ(lengths[1], 41);
}

TEST_F(MessageReading, PicturesComeFromTheTablesAnd14Alternates)
{
    struct Case {
        uint8_t level;
        int32_t index;
        uint16_t counter;
        uint32_t frameCounter;
        uint8_t picture;
    } cases[] = {
        {0, 0, 20, 0, 14},
        {0, 0, 20, 2, 14},
        {0, 0, 20, 3, 15},
        {0, 0, 500, 5, 15},
        {0, 0, 20, 6, 14},
        {1, 2, 30, 3, 15},
        {1, 2, 31, 3, 11},
        {1, 3, 31, 0, 5},
        {1, 3, 30, 0, 14},
        {2, 1, 20, 3, 16},
        {2, 5, 40, 4, 16},
        {2, 0, 20, 3, 15},
        // A seventh point reads the next level's first entry; past the tables, 14.
        {1, 7, 40, 0, 16},
        {5, 6, 20, 0, 14},
        {6, 6, 20, 3, 15},
        {6, 9, 20, 0, 14},
    };
    for (const Case& c : cases) {
        gScene.LevelNumber = c.level;
        gWorld.MessageIndex = c.index;
        gSurvivors.MessagePhase = 1;
        gSurvivors.MessageCounter = c.counter;
        gLoop.FrameCounter = c.frameCounter;
        gLoop.ChannelBusy = 1;
        gInput.AnyButton = 0;
        ClearFrame();
        UpdateMessageReading();
        EXPECT_EQ(gCanvas.FrameBuffer[0], c.picture)
            << int(c.level) << "/" << c.index << " c " << c.counter << " f " << c.frameCounter;
        EXPECT_EQ(gCanvas.FrameBuffer[kCanvasBytes - 2 * kCanvasWidth], c.picture);
    }
}

TEST_F(MessageReading, ClipsCaptionsAndResumedMusic)
{
    gScene.LevelNumber = 1;
    gWorld.MessageIndex = 3;
    gSurvivors.ResumeMusic = 7;
    gSound.CurrentMusic = 5;
    gScene.CaptionId = 0;
    Enter();
    gInput.AnyButton = 2;
    for (int frame = 0; frame < 12; ++frame)
        Frame();
    EXPECT_EQ(gSurvivors.MessagePhase, 1);
    EXPECT_EQ(gSurvivors.MessageCounter, 1);
    EXPECT_EQ(gScene.CaptionId, 33);  // clip 33 with its caption
    for (int frame = 0; frame < 11; ++frame)
        Frame();
    EXPECT_EQ(gSurvivors.MessagePhase, 2);
    EXPECT_EQ(gScene.CaptionId, 33);  // the closing clip 7 has none
    for (int frame = 0; frame < 11; ++frame)
        Frame();
    EXPECT_EQ(gWorld.GameplaySubState, 0);
    EXPECT_EQ(gWorld.MessageIndex, 4);
    EXPECT_EQ(gSound.CurrentMusic, 7);
}

TEST_F(MessageReading, UnknownPhaseOnlyCounts)
{
    gWorld.GameplaySubState = 2;
    gSurvivors.MessagePhase = 3;
    gSurvivors.MessageCounter = 65535;
    std::memset(gCanvas.FrameBuffer, 0, sizeof gCanvas.FrameBuffer);
    UpdateMessageReading();
    EXPECT_EQ(gSurvivors.MessageCounter, 0);  // 16 bits wrap
    EXPECT_EQ(gSurvivors.MessagePhase, 3);
    EXPECT_EQ(gWorld.GameplaySubState, 2);
    EXPECT_EQ(gCanvas.FrameBuffer[0], 0);
}

}  // namespace
