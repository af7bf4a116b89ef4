// Scene roads that start in gameplay, driven in-process through UpdateScene: the
// level-complete screen's choice of the next scene, the ending through the credits to the
// end marker, the death pictures back to gameplay, and music switched only on a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/random.h"
#include "services/state.h"

#include "null_device.h"

namespace {

// Plays nothing; remembers the music requests ("9" started, "pause").
class MusicRecorder : public NullDevice {
public:
    std::vector<std::string> calls;
    int LoadMusic(const std::string& path) override
    {
        const size_t slash = path.find_last_of('/');
        calls.push_back(path.substr(slash + 1, path.find('.', slash) - slash - 1));
        return 1;
    }
    void PauseMusic() override { calls.push_back("pause"); }
};

class SceneRoads : public ::testing::Test {
protected:
    MusicRecorder music;
    void SetUp() override
    {
        ResetProgramState();
        SetDevice(&music);
        for (int i = 0; i < kImageBytes; ++i)
            gCanvas.ImageBank[8 * kImageBytes + i] = 8;  // the level-complete picture
    }
    void TearDown() override { SetDevice(nullptr); }

    // The state after the frame that entered `id`: the entry frame also counts the timer.
    static void Enter(uint8_t id)
    {
        EnterScene(id);
        ++gScene.SceneTimer;
    }
    // Runs frames with the given AnyButton until the scene changes; the number of frames
    // in which the scene was drawn (the entry frame of the next one included).
    int FramesUntilChange(uint16_t anyButton = 0, int limit = 3000)
    {
        const uint8_t scene = gScene.CurrentScene;
        for (int n = 1; n <= limit; ++n) {
            gInput.AnyButton = anyButton;
            UpdateScene();
            if (gScene.CurrentScene != scene || gScene.SceneTimer == 1 || gLoop.RunningFlag == 0)
                return n;
        }
        return -1;
    }
    // A fresh press in the frame after `frames` quiet ones.
    void PressAfter(int frames)
    {
        for (int n = 0; n < frames; ++n) {
            gInput.AnyButton = 0;
            UpdateScene();
        }
        gInput.AnyButton = 1;
        UpdateScene();
    }
};

TEST_F(SceneRoads, LevelCompleteChoosesTheNextScene)
{
    struct Case {
        uint8_t level;
        uint8_t next;
        uint8_t levelAfter;
    };
    const Case cases[] = {{0, 8, 1},  {1, 17, 2}, {2, 18, 3}, {3, 19, 4},
                          {4, 20, 5}, {5, 21, 6}, {6, 22, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.level));
        EnterScene(23);
        gScene.LevelNumber = k.level;
        gScene.SceneTimer = 65;
        gWorld.LevelCompleteFlag = 1;
        gSurvivors.LoadedLevel = k.level;
        gScene.CaptionCountdown = 300;
        gInput.AnyButton = 1;
        UpdateScene();
        EXPECT_EQ(gScene.CurrentScene, k.next);
        EXPECT_EQ(gScene.LevelNumber, k.levelAfter);
        EXPECT_EQ(gWorld.LevelCompleteFlag, 0);
        EXPECT_EQ(gSurvivors.LoadedLevel, 128);
        EXPECT_EQ(gScene.CaptionCountdown, 0);
        // The leaving frame shows an empty canvas, no picture 8.
        EXPECT_EQ(std::count(gCanvas.FrameBuffer, gCanvas.FrameBuffer + kCanvasBytes, 0),
                  kCanvasBytes);
    }
}

TEST_F(SceneRoads, LevelCompleteWaitsForAFreshPressAfter64Frames)
{
    struct Case {
        uint32_t timer;
        uint16_t anyButton;
    };
    for (const Case& k : {Case{0, 1}, Case{64, 1}, Case{65, 2}, Case{200, 0}}) {
        SCOPED_TRACE(testing::Message() << k.timer << "/" << k.anyButton);
        EnterScene(23);
        gScene.LevelNumber = 2;
        gScene.SceneTimer = k.timer;
        gWorld.LevelCompleteFlag = 1;
        gSurvivors.LoadedLevel = 2;
        gScene.CaptionCountdown = 300;
        gInput.AnyButton = k.anyButton;
        UpdateScene();
        EXPECT_EQ(gScene.CurrentScene, 23);
        EXPECT_EQ(gScene.LevelNumber, 2);
        EXPECT_EQ(gScene.TransitionCountdown, 0);
        // Cleared in every frame, decided or not.
        EXPECT_EQ(gWorld.LevelCompleteFlag, 0);
        EXPECT_EQ(gSurvivors.LoadedLevel, 128);
        EXPECT_EQ(gScene.CaptionCountdown, 0);
        EXPECT_EQ(gCanvas.FrameBuffer[60 * 2 * kCanvasWidth + 100], 8);
    }
}

TEST_F(SceneRoads, EndingLeadsThroughTheCreditsToTheEndMarker)
{
    EnterScene(23);
    gScene.LevelNumber = 6;
    music.calls.clear();
    EXPECT_EQ(FramesUntilChange(), 1);  // passed in its first frame
    EXPECT_EQ(gScene.CurrentScene, 22);
    PressAfter(64);  // a T = 0 scene: the press counts from timer 65
    EXPECT_EQ(gScene.CurrentScene, 14);
    PressAfter(64);
    EXPECT_EQ(gScene.CurrentScene, 15);
    const std::vector<std::string> expected = {"8", "3", "7"};
    EXPECT_EQ(music.calls, expected);

    // Leaving the closing picture ends the program and changes nothing else.
    PressAfter(30);
    EXPECT_EQ(gLoop.RunningFlag, 1);  // START-free presses in the first 64 frames do nothing
    const uint32_t timer = gScene.SceneTimer;
    PressAfter(40);
    EXPECT_EQ(gLoop.RunningFlag, 0);
    EXPECT_EQ(gScene.CurrentScene, 15);
    EXPECT_EQ(gScene.NextScene, 128);
    EXPECT_EQ(gScene.SceneTimer, timer + 41);  // the timer still counts the ending frame
    EXPECT_EQ(music.calls.size(), 3u);
}

TEST_F(SceneRoads, DeathPicturesReturnToGameplay)
{
    EnterScene(16);
    gSound.CurrentMusic = 10;  // a level's own track
    music.calls.clear();
    Enter(5);  // as gameplay asks once the death has played out
    EXPECT_EQ(FramesUntilChange(), 51);
    EXPECT_EQ(gScene.CurrentScene, 6);
    EXPECT_EQ(FramesUntilChange(), 401);
    EXPECT_EQ(gScene.CurrentScene, 7);
    EXPECT_EQ(FramesUntilChange(0, 500), -1);  // waits for a press
    PressAfter(0);
    EXPECT_EQ(gScene.CurrentScene, 16);
    // 5 starts music 4, 6 shares it, 7 pauses, gameplay starts 9.
    const std::vector<std::string> expected = {"4", "pause", "9"};
    EXPECT_EQ(music.calls, expected);
    EXPECT_EQ(gSound.CurrentMusic, 9);
}

TEST_F(SceneRoads, ReenteringASceneKeepsItsTrack)
{
    EnterScene(8);
    music.calls.clear();
    for (const uint8_t id : {8, 8, 2, 3, 4, 8}) {
        gScene.SceneTimer = 77;
        EnterScene(id);
        EXPECT_EQ(gScene.CurrentScene, id);
        EXPECT_EQ(gScene.SceneTimer, 0u);
    }
    const std::vector<std::string> expected = {"0", "1"};
    EXPECT_EQ(music.calls, expected);
}

TEST_F(SceneRoads, SplashTimeoutsDrawTheirFrameCounts)
{
    struct Case {
        uint8_t scene;
        int frames;
    };
    // 1-99: 5T + 1; 100-199 without a press: 5(T - 100) + 1.
    for (const Case& k : {Case{2, 101}, Case{5, 51}, Case{12, 21}, Case{9, 26}, Case{0, 26},
                          Case{1, 151}, Case{4, 401}, Case{6, 401}, Case{3, 251}}) {
        SCOPED_TRACE(int(k.scene));
        Enter(k.scene);
        EXPECT_EQ(FramesUntilChange(), k.frames);
    }
}

TEST_F(SceneRoads, PressInTheFirstFrameAdvancesSplashesButNotTimeoutZeroScenes)
{
    for (const uint8_t scene : {0, 1, 4, 6, 9, 12}) {
        Enter(scene);
        EXPECT_EQ(FramesUntilChange(1), 1) << int(scene);
    }
    for (const uint8_t scene : {7, 10, 13, 14, 15, 17, 22}) {
        gLoop.RunningFlag = 1;  // scene 15's advance ends the program
        Enter(scene);
        EXPECT_EQ(FramesUntilChange(1, 64), -1) << int(scene);
        EXPECT_EQ(FramesUntilChange(1, 1), 1) << int(scene);  // timer 65
    }
}

}  // namespace
