// The gameplay scene's play frame, flash frame and level view, run in-process on small
// fixture levels.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "game/game.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/datafile.h"
#include "services/random.h"
#include "services/state.h"
#include "support/level_fixture.h"

namespace {

// Makes sprite n transparent except one pixel at (row, column) of colour `colour`.
void PaintSpritePixel(uint16_t n, int row, int column, uint8_t colour)
{
    // The sheet is 128 bytes wide with eight 16-pixel sprites to a band, and a band is 16 * 128 =
    // 2048 bytes. Sprite 25 starts at 16 + 3 * 2048 = 6160.
    const long cell = (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
    for (int r = 0; r < 16; ++r)
        std::memset(&gCanvas.SpriteSheet[cell + r * 128], 0, 16);
    gCanvas.SpriteSheet[cell + row * 128 + column] = colour;
}

// Canvas x of every pixel of `colour` on logical row `row`, left pixel of each pair.
std::set<int> ColumnsOf(uint8_t colour, int row)
{
    std::set<int> xs;
    for (int x = 0; x < kCanvasWidth; x += 2)
        if (gCanvas.FrameBuffer[2 * row * kCanvasWidth + x] == colour)
            xs.insert(x);
    return xs;
}

class GameplayFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scenes, world and canvas are globals shared by the tests of this process, so each test
        // starts by resetting them.
        ResetProgramState();
        dir = NewFixtureDataDir();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // data folder.
        ASSERT_FALSE(dir.empty());
        gDataRoot = dir;
        gScene.CurrentScene = 16;
    }
    void TearDown() override { gDataRoot.clear(); }

    // Loads at once instead of leaving it to the first frame, so a test can change entities,
    // ammunition or camera afterwards without a later load overwriting them. A failed ASSERT here
    // only leaves this helper; the calling test goes on.
    void Load(const LevelBuilder& level, int number)
    {
        ASSERT_FALSE(level.WriteTo(dir, number).empty());
        gScene.LevelNumber = static_cast<uint8_t>(number);
        LoadLevel();
        ASSERT_EQ(gSurvivors.LoadedLevel, number);
    }

    // Puts the agent at canvas x `x`, standing still.
    static void PlaceAgent(int32_t x)
    {
        gWorld.EntityTable[0].x = x;
        // fixedX holds the same position with 16 fraction bits, so both must be set together: x
        // 500 is stored as 32768000. With velX at 0 the agent is still at x when the frame tests
        // its position.
        gWorld.EntityTable[0].fixedX = x * 65536;
        gWorld.EntityTable[0].velX = 0;
    }

    void Frame()
    {
        ClearFrame();
        UpdateGameplayScene();
        // Advanced after the update, so the first frame of a test runs with the counter value the
        // test left.
        ++gLoop.FrameCounter;
    }

    std::string dir;
};

TEST_F(GameplayFrame, CameraMovesASeventhOfTheWayTruncated)
{
    Load(LevelBuilder::Flat(), 0);
    // The step is (target - from) / 7, cut toward zero, and the result is held within 0 and 3680.
    // From 500 to 0 the step is -71, giving 429 where rounding down would give 428. From 100 to
    // 106 it is 0, so the camera rests up to 6 pixels short. From 3679 to 4000 it would reach 3724
    // and is held at 3680.
    struct Case {
        int32_t from, target, expected;
    } cases[] = {
        {0, -120, 0},       {100, 106, 100},    {100, 93, 99}, {100, 800, 200},
        {3679, 4000, 3680}, {3680, 4000, 3680}, {500, 0, 429},
    };
    for (const Case& c : cases) {
        gWorld.CameraX = c.from;
        // The frame moves the camera before player control writes a new target, so this value is
        // the one used, and both fields must be set again for each case.
        gWorld.CameraTarget = c.target;
        Frame();
        EXPECT_EQ(gWorld.CameraX, c.expected) << c.from << " -> " << c.target;
    }
}

TEST_F(GameplayFrame, LoadFrameShowsTheLeftEndThenTheCameraGlides)
{
    LevelBuilder level = LevelBuilder::Flat(100, 600);  // agent at x 1200
    // Only written, not loaded: the frame itself has to notice that level 0 is not the loaded one
    // and read it.
    ASSERT_FALSE(level.WriteTo(dir, 0).empty());
    gScene.LevelNumber = 0;
    Frame();
    EXPECT_EQ(gSurvivors.LoadedLevel, 0);
    EXPECT_EQ(gWorld.CameraX, 0);
    const int32_t target = gWorld.CameraTarget;  // set by player control at the end of the frame
    ASSERT_GT(target, 0);
    Frame();
    // The glide starts from 0, so the first step is simply a seventh of the target.
    EXPECT_EQ(gWorld.CameraX, target / 7);
}

TEST_F(GameplayFrame, LevelViewReadsThreeLayersAtTheirOwnSpeeds)
{
    // Row 0 foreground (code 13), row 1 near layer, row 2 far layer behind see-through
    // near cells, row 3 foreground colour 10 which is not see-through.
    for (int c = 0; c < kMapWidth; ++c) {
        gMap.TileCodeMap[c] = 13;
        gMap.ForegroundLayer[c] = static_cast<uint8_t>(c % 16);
        gMap.ForegroundLayer[2000 + c] = 1;  // hidden: code 0
        // Colour 10 lets the far layer through only in the near layer. In the foreground the tile
        // code decides, so this row must cover the layers behind it.
        gMap.TileCodeMap[3 * 2000 + c] = 11;
        gMap.ForegroundLayer[3 * 2000 + c] = 10;
    }
    for (int c = 0; c < kNearWidth; ++c) {
        // Uses colours 1 to 9 and 11, so no cell of this row is the see-through 10 and the far
        // layer cannot show here.
        gMap.NearLayer[800 + c] = static_cast<uint8_t>(c % 10 == 0 ? 11 : c % 10);
        gMap.NearLayer[2 * 800 + c] = 10;
    }
    for (int c = 0; c < kFarWidth; ++c)
        gMap.FarLayer[2 * 200 + c] = static_cast<uint8_t>(c % 16);

    struct Case {
        // m, n and f are the first foreground, near and far columns in view: cameraX / 2, cameraX
        // * 4 / 23 and cameraX / 92, all rounded down. Camera 500 gives 250, 86 and 5. At the
        // limit 3680 they are 1840, 640 and 40, and the 160 columns in view then end exactly at
        // the layer widths 2000, 800 and 200.
        int32_t cameraX, m, n, f;
    } cases[] = {
        {500, 250, 86, 5}, {3680, 1840, 640, 40}, {0, 0, 0, 0},
        {1, 0, 0, 0},      {185, 92, 32, 2},      {90, 45, 15, 0},
        {92, 46, 16, 1},   {3678, 1839, 639, 39}, {2875 * 2 / 5, 575, 200, 12},
    };
    for (const Case& c : cases) {
        // No layer contains 99, so a pixel that still holds it was not written. DrawLevelView is
        // called directly, without ClearFrame, to keep the filler in place.
        std::memset(gCanvas.FrameBuffer, 99, sizeof gCanvas.FrameBuffer);
        gWorld.CameraX = c.cameraX;
        DrawLevelView();
        for (int k = 0; k < 160; ++k) {
            const int near = c.n + k;
            for (int half = 0; half < 2; ++half) {
                const int x = 2 * k + half;
                EXPECT_EQ(gCanvas.FrameBuffer[x], (c.m + k) % 16) << c.cameraX << " k " << k;
                EXPECT_EQ(gCanvas.FrameBuffer[2 * 320 + x], near % 10 == 0 ? 11 : near % 10);
                EXPECT_EQ(gCanvas.FrameBuffer[4 * 320 + x], (c.f + k) % 16);
                EXPECT_EQ(gCanvas.FrameBuffer[6 * 320 + x], 10);
                EXPECT_EQ(gCanvas.FrameBuffer[1 * 320 + x], 99);  // odd lines are left alone
                EXPECT_EQ(gCanvas.FrameBuffer[239 * 320 + x], 99);
            }
        }
    }
}

TEST_F(GameplayFrame, ActorsAreHandledOnlyInsideTheDrawingWindow)
{
    // Both limits are exclusive: an actor is handled when its screen x is above -30 and below 350.
    struct Case {
        int32_t screenX;
        bool handled;
    } cases[] = {{-30, false}, {-29, true}, {100, true}, {349, true}, {350, false}};
    for (const Case& c : cases) {
        // Column 1500 puts the agent at x 3000, more than 1600 pixels from the actor in every
        // case.
        LevelBuilder level = LevelBuilder::Flat(100, 1500);
        level.Special(600, 99);  // odd type 5
        Load(level, 0);
        gWorld.EntityTable[1].x = 1000 + c.screenX;
        gWorld.EntityTable[1].fixedX = gWorld.EntityTable[1].x * 65536;
        PaintSpritePixel(static_cast<uint16_t>(192 + 80), 0, 15, 14);  // type 5's first frame
        // With target and camera equal the glide step is 0, so the actor's screen x stays exactly
        // as the case gives it.
        gWorld.CameraX = gWorld.CameraTarget = 1000;
        // Handling this actor sets the music to 7. Starting from 9 makes that visible even at -29
        // and 349, where the marker pixel is off the canvas.
        gSound.CurrentMusic = 9;
        Frame();
        EXPECT_EQ(gSound.CurrentMusic, c.handled ? 7 : 9) << c.screenX;
        const int row = gWorld.EntityTable[1].y - 16;
        // The marker pixel lands at canvas x s + 14; at the window's edges it is off-canvas.
        const bool visible = c.handled && c.screenX + 14 >= 0 && c.screenX + 14 < 320;
        EXPECT_EQ(ColumnsOf(14, row), visible ? std::set<int>{c.screenX + 14} : std::set<int>{})
            << c.screenX;
    }
}

TEST_F(GameplayFrame, HudShowsHitPointsAndCappedAmmunition)
{
    struct Case {
        int level;
        uint8_t ammoA, ammoB;
        size_t hearts, iconsA, iconsB;
    } cases[] = {
        {0, 25, 30, 5, 20, 30},
        {5, 3, 0, 5, 3, 0},
        {6, 25, 30, 0, 0, 0},  // the last level has no HUD
    };
    for (const Case& c : cases) {
        LevelBuilder level = LevelBuilder::Flat();
        // Both background layers and the floor are colour 0, so colours 4, 5 and 6 on the canvas
        // can only come from the three HUD sprites painted below.
        level.FillNear(0, 0, 799, 119, 0).FillFar(0, 0, 199, 119, 0);
        level.Floor(100, LevelBuilder::kHardWall, 0);
        Load(level, c.level);
        PaintSpritePixel(24, 5, 0, 4);
        PaintSpritePixel(25, 5, 0, 5);
        PaintSpritePixel(26, 5, 0, 6);
        // Set after Load, because reading a level puts AmmoB back to 0, as the death test below
        // shows.
        gWorld.AmmoA = c.ammoA;
        gWorld.AmmoB = c.ammoB;
        // Keep the ammunition: a stance change must not matter here.
        Frame();
        const std::set<int> hearts = ColumnsOf(4, 3);
        const std::set<int> iconsA = ColumnsOf(5, 3);
        const std::set<int> iconsB = ColumnsOf(6, 15);
        EXPECT_EQ(hearts.size(), c.hearts) << c.level;
        EXPECT_EQ(iconsA.size(), c.iconsA) << c.level;
        EXPECT_EQ(iconsB.size(), c.iconsB) << c.level;
        // Checks the spacing in the full case. Hearts step 28 pixels rightward from 0 to 112. Both
        // ammunition rows grow leftward from 290, A by 8 and B by 6: 290 - 29 * 6 = 116.
        if (c.iconsB == 30) {
            EXPECT_EQ(*iconsB.begin(), 116);
            EXPECT_EQ(*iconsB.rbegin(), 290);
            EXPECT_EQ(*iconsA.begin(), 290 - 8 * 19);
            EXPECT_EQ(*hearts.rbegin(), 28 * 4);
        }
    }
}

TEST_F(GameplayFrame, RightEndWinsOnlyOnLevelsWithoutABoss)
{
    struct Case {
        int level;
        int32_t x;
        bool wins;
    } cases[] = {{0, 3961, true}, {0, 3960, false}, {2, 3961, false}, {6, 3970, true}};
    for (const Case& c : cases) {
        // Clears the flag, next scene and countdown left by the case before, and the scene number
        // with them, so that is set again.
        ResetSceneState();
        gScene.CurrentScene = 16;
        Load(LevelBuilder::Flat(), c.level);
        PlaceAgent(c.x);
        Frame();
        EXPECT_EQ(gWorld.LevelCompleteFlag, c.wins ? 1 : 0) << c.level << " " << c.x;
        // The win takes two frames: the first only raises the flag at its end, and the next one
        // turns the flag into the request for scene 23.
        EXPECT_EQ(gScene.TransitionCountdown, 0);
        Frame();
        EXPECT_EQ(gWorld.LevelCompleteFlag, c.wins ? 1 : 0);  // set again by this frame's test
        EXPECT_EQ(gScene.NextScene, c.wins ? 23 : 0);
        EXPECT_EQ(gScene.TransitionCountdown, c.wins ? 1 : 0);
    }
}

TEST_F(GameplayFrame, PlayedOutDeathAsksForTheDeathScenesAndReloads)
{
    // The limit applies after the countdown: -28 becomes -29 and asks for scene 5, while -27
    // becomes -28 and leaves the pending win to go through to scene 23.
    struct Case {
        int32_t before;  // physics counts it down by one first
        bool requests;
    } cases[] = {{-28, true}, {-27, false}, {-29, true}, {-30, true}};
    for (const Case& c : cases) {
        ResetSceneState();
        gScene.CurrentScene = 16;
        LevelBuilder level = LevelBuilder::Flat();
        level.AmmoAPickup(200, 99);
        Load(level, 1);
        gWorld.EntityTable[0].hitPoints = c.before;
        gWorld.AmmoB = 20;
        gWorld.LevelCompleteFlag = 1;  // a death in the same frame cancels a win
        Frame();
        EXPECT_EQ(gScene.NextScene, c.requests ? 5 : 23) << c.before;
        EXPECT_EQ(gScene.TransitionCountdown, 1);
        // 128 matches no level number, which is what makes the next play frame read the level
        // again.
        EXPECT_EQ(gSurvivors.LoadedLevel, c.requests ? 128 : 1);
        if (!c.requests)
            continue;
        Frame();  // play resumes: the level is read again
        EXPECT_EQ(gSurvivors.LoadedLevel, 1);
        EXPECT_EQ(gWorld.EntityTable[0].hitPoints, 5);
        EXPECT_EQ(gWorld.AmmoB, 0);
        EXPECT_EQ(gWorld.PickupTable[0].kind, 1);
    }
}

TEST_F(GameplayFrame, MessagePointFiresPastItsXOncePerPoint)
{
    LevelBuilder level = LevelBuilder::Flat();
    level.Message(250, 50).Message(250, 60);  // two points at x 500
    Load(level, 0);
    gSound.CurrentMusic = 7;

    // The test is strict: standing exactly on the point's x does not fire it.
    PlaceAgent(500);
    Frame();
    EXPECT_EQ(gWorld.GameplaySubState, 0);

    PlaceAgent(501);
    // Leftovers of an earlier reading, which the firing frame must clear or the new one would
    // start in its last phase.
    gSurvivors.MessagePhase = 2;
    gSurvivors.MessageCounter = 40;
    Frame();
    EXPECT_EQ(gWorld.GameplaySubState, 2);
    EXPECT_EQ(gSurvivors.ResumeMusic, 7);
    EXPECT_EQ(gSound.CurrentMusic, 5);
    EXPECT_EQ(gSurvivors.MessagePhase, 0);
    EXPECT_EQ(gSurvivors.MessageCounter, 0);
    EXPECT_EQ(gWorld.MessageIndex, 0);

    // Read it with a button held down: 34 frames.
    gInput.AnyButton = 2;
    int frames = 0;
    // The bound keeps a reading that never ends from hanging the test. The 34 frames are the three
    // phases with a button held: 12 + 11 + 11.
    while (gWorld.GameplaySubState == 2 && frames < 1000) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 34);
    EXPECT_EQ(gWorld.MessageIndex, 1);
    EXPECT_EQ(gSound.CurrentMusic, 7);

    // The second point at the same x fires in the first play frame after.
    gInput.AnyButton = 0;
    Frame();
    EXPECT_EQ(gWorld.GameplaySubState, 2);
    EXPECT_EQ(gSurvivors.ResumeMusic, 7);
}

TEST_F(GameplayFrame, FlashFreezesTheWorldForItsFrameCount)
{
    LevelBuilder level = LevelBuilder::Flat();
    Load(level, 0);
    // Fills picture 6, the one StartFlash is given, with a single colour so that one canvas pixel
    // proves it was drawn.
    for (long i = 0; i < kImageBytes; ++i)
        gCanvas.ImageBank[6 * kImageBytes + i] = 12;
    gWorld.EntityTable[0].fixedY = 40 * 65536;  // in the air: physics would make it fall
    StartFlash(6, 5);
    EXPECT_EQ(gWorld.GameplaySubState, 1);
    for (int shown = 1; shown <= 5; ++shown) {
        Frame();
        EXPECT_EQ(gCanvas.FrameBuffer[0], 12) << shown;
        EXPECT_EQ(gWorld.EntityTable[0].fixedY, 40 * 65536) << shown;
        // The fifth frame still shows the picture but already hands back to play, so the sub-state
        // reads 0 after it.
        EXPECT_EQ(gWorld.GameplaySubState, shown < 5 ? 1 : 0) << shown;
    }
    Frame();  // the sixth frame plays
    EXPECT_GT(gWorld.EntityTable[0].fixedY, 40 * 65536);
}

TEST_F(GameplayFrame, UnplayableLevelRunsNothingAndLeavesForTheMenu)
{
    gScene.LevelNumber = 3;  // no file at all
    // Past the right end at 3960, where a play frame would raise the win flag. The flag staying 0
    // shows that the play logic did not run.
    gWorld.EntityTable[0].x = 3990;
    testing::internal::CaptureStderr();
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("data/level3.dat: cannot open level file"), std::string::npos);
    EXPECT_EQ(gScene.NextScene, 8);
    EXPECT_EQ(gScene.TransitionCountdown, 1);
    EXPECT_EQ(gWorld.LevelCompleteFlag, 0);
    EXPECT_EQ(gWorld.GameplaySubState, 0);
    for (long i = 0; i < kCanvasBytes; ++i)
        ASSERT_EQ(gCanvas.FrameBuffer[i], 0) << i;  // nothing drawn
}

}  // namespace
