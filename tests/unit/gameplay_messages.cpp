// Message reading: phase lengths under every input, the speech pictures, clips and the
// music that comes back.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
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
            std::memset(&ImageBank[n * kImageBytes], n, kImageBytes);
    }

    // Enters reading as the play frame does.
    static void Enter()
    {
        GameplaySubState = 2;
        MessageCounter = 0;
        MessagePhase = 0;
    }

    static void Frame()
    {
        ClearFrame();
        UpdateGameplayScene();
        ++FrameCounter;
    }

    // Frames spent in each phase, with the button and the speech channel as given by
    // `button(frame)` and `busy(frame)` (frame counted from 1 within the reading).
    template <class Button, class Busy>
    static std::vector<int> PhaseLengths(Button button, Busy busy)
    {
        std::vector<int> lengths(3, 0);
        for (int frame = 1; GameplaySubState == 2 && frame < 5000; ++frame) {
            AnyButton = button(frame);
            ChannelBusy = busy(frame);
            const uint8_t phase = MessagePhase;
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
        uint16_t button;   // AnyButton throughout
        uint8_t busy;      // ChannelBusy throughout
        std::vector<int> lengths;
    } cases[] = {
        {"button held", 2, 1, {12, 11, 11}},
        {"no button, endless speech", 0, 1, {122, 801, 121}},
        {"no button, speech shorter than 11 frames", 0, 0, {122, 11, 121}},
    };
    for (const Case& c : cases) {
        Enter();
        const auto lengths = PhaseLengths([&](int) { return c.button; },
                                          [&](int) { return c.busy; });
        EXPECT_EQ(lengths, c.lengths) << c.name;
        EXPECT_EQ(GameplaySubState, 0);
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
    const auto lengths = PhaseLengths([](int) { return 0; },
                                      [](int frame) { return frame < 123 + 40 ? 1 : 0; });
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
        {0, 0, 20, 0, 14},  {0, 0, 20, 2, 14},  {0, 0, 20, 3, 15},  {0, 0, 500, 5, 15},
        {0, 0, 20, 6, 14},  {1, 2, 30, 3, 15},  {1, 2, 31, 3, 11},  {1, 3, 31, 0, 5},
        {1, 3, 30, 0, 14},  {2, 1, 20, 3, 16},  {2, 5, 40, 4, 16},  {2, 0, 20, 3, 15},
        // A seventh point reads the next level's first entry; past the tables, 14.
        {1, 7, 40, 0, 16}, {5, 6, 20, 0, 14}, {6, 6, 20, 3, 15}, {6, 9, 20, 0, 14},
    };
    for (const Case& c : cases) {
        LevelNumber = c.level;
        MessageIndex = c.index;
        MessagePhase = 1;
        MessageCounter = c.counter;
        FrameCounter = c.frameCounter;
        ChannelBusy = 1;
        AnyButton = 0;
        ClearFrame();
        UpdateMessageReading();
        EXPECT_EQ(FrameBuffer[0], c.picture)
            << int(c.level) << "/" << c.index << " c " << c.counter << " f " << c.frameCounter;
        EXPECT_EQ(FrameBuffer[kCanvasBytes - 2 * kCanvasWidth], c.picture);
    }
}

TEST_F(MessageReading, ClipsCaptionsAndResumedMusic)
{
    LevelNumber = 1;
    MessageIndex = 3;
    ResumeMusic = 7;
    CurrentMusic = 5;
    CaptionId = 0;
    Enter();
    AnyButton = 2;
    for (int frame = 0; frame < 12; ++frame)
        Frame();
    EXPECT_EQ(MessagePhase, 1);
    EXPECT_EQ(MessageCounter, 1);
    EXPECT_EQ(CaptionId, 33);   // clip 33 with its caption
    for (int frame = 0; frame < 11; ++frame)
        Frame();
    EXPECT_EQ(MessagePhase, 2);
    EXPECT_EQ(CaptionId, 33);   // the closing clip 7 has none
    for (int frame = 0; frame < 11; ++frame)
        Frame();
    EXPECT_EQ(GameplaySubState, 0);
    EXPECT_EQ(MessageIndex, 4);
    EXPECT_EQ(CurrentMusic, 7);
}

TEST_F(MessageReading, UnknownPhaseOnlyCounts)
{
    GameplaySubState = 2;
    MessagePhase = 3;
    MessageCounter = 65535;
    std::memset(FrameBuffer, 0, sizeof FrameBuffer);
    UpdateMessageReading();
    EXPECT_EQ(MessageCounter, 0);   // 16 bits wrap
    EXPECT_EQ(MessagePhase, 3);
    EXPECT_EQ(GameplaySubState, 2);
    EXPECT_EQ(FrameBuffer[0], 0);
}

}  // namespace
