// The agent's control step on hand-set worlds: camera target, stance, strike, shots,
// walking, crawling, standing up, the ground test and jumps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/device.h"
#include "game/game.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/random.h"
#include "services/state.h"

#include "null_device.h"

namespace {

// The tests put one agent in entity slot 0 on a floor at row 100, set buttons and direction
// through Press, run UpdatePlayerControl and read the outcome from shared globals: the agent,
// stance, ammunition, bullets, jump count and random cursor. The step reads its input from those
// globals too, so what a test leaves unset comes from SetUp. Random outcomes are steered by
// placing the cursor on a chosen table entry, and sounds are read back from a recording device.
// Positions are 16.16 fixed point, with kOne as one whole unit.
constexpr int32_t kOne = 65536;
constexpr int kFloorRow = 100;
// Zero cannot stand for "no direction": it is the direction that makes a crawling agent stand up.
constexpr uint8_t kNone = 0xff;

// The first cursor at which the 3-bit draw `offset` places ahead is zero (or, with
// `zero` false, is not).
uint16_t CursorWhereDraw(int offset, bool zero)
{
    // The index wraps at 1024 as the cursor does. Each byte value occurs four times in the table,
    // so 128 entries have three zero low bits and a match is found for either value of `zero`.
    for (int c = 0; c < 1024; ++c) {
        const bool isZero = (RandomTable[(c + offset) & 1023] & 7) == 0;
        if (isZero == zero)
            return static_cast<uint16_t>(c);
    }
    return 0;
}

class PlayerControl : public ::testing::Test {
protected:
    EffectRecorder sound;

    void SetUp() override
    {
        // The reset comes first because the lines below build on a cleared world. The recorder is
        // installed before the effects load, and its list is emptied last, so a test sees only the
        // sounds of its own steps.
        ResetProgramState();
        SetDevice(&sound);
        LoadEffects();
        sound.effects.clear();
        for (int row = kFloorRow; row < kMapHeight; ++row)
            for (int column = 0; column < kMapWidth; ++column)
                gMap.TileCodeMap[row * kMapWidth + column] = 15;
        Entity& agent = gWorld.EntityTable[0];
        agent.active = 1;
        agent.fixedX = 1000 * kOne;
        agent.fixedY = kFloorRow * kOne;
        agent.x = 1000;
        agent.y = kFloorRow + 1;
        agent.hitPoints = 5;
        agent.bodyHeight = 14;
        // A nonzero count on the ground makes the step play effect 0, which would upset the tests
        // that compare the whole effect list.
        gSurvivors.JumpCount = 0;
        // Avoid an accidental flash unless a test asks for one.
        gRandomCursor = CursorWhereDraw(0, false);
    }
    // The recorder is a member of the fixture and dies with it, so the device pointer must not
    // outlive the test.
    void TearDown() override { SetDevice(nullptr); }

    static Entity& Agent() { return gWorld.EntityTable[0]; }

    // A counter of 1 is the first frame of a press, 2 a button still held and 0 a button that is
    // up. The values stay set until the next Press, so a second step without one sees the same
    // input.
    static void Press(uint16_t jump, uint16_t fire, uint8_t direction)
    {
        gInput.ButtonCounters[0] = jump;
        gInput.ButtonCounters[1] = fire;
        gInput.DirectionCode = direction;
    }
};

// Facing 0 gives 1000 - 120 = 880 and facing 1 gives 800, so the target shifts 80 units towards
// the side the agent faces.
TEST_F(PlayerControl, CameraTargetLeadsTheAgent)
{
    Press(0, 0, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(gWorld.CameraTarget, 1000 - 120);
    Agent().facing = 1;
    UpdatePlayerControl();
    EXPECT_EQ(gWorld.CameraTarget, 1000 - 200);
}

// AmmoB wins over AmmoA (3/3 gives stance 3), no ammunition gives 0, and crawling, stance 1, stays
// whatever the ammunition. The sprite base is 16 times the stance.
TEST_F(PlayerControl, StanceFollowsTheAmmunition)
{
    struct Case {
        uint8_t ammoA, ammoB, stanceBefore, stance;
    };
    const Case cases[] = {
        {0, 0, 2, 0}, {3, 0, 0, 2}, {0, 3, 0, 3}, {3, 3, 2, 3}, {3, 3, 1, 1}, {0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // The framework calls SetUp once per test, so each case calls it again to start from a
        // fresh world.
        SetUp();
        gWorld.AmmoA = c.ammoA;
        gWorld.AmmoB = c.ammoB;
        gWorld.PlayerStance = c.stanceBefore;
        Agent().spriteBase = c.stanceBefore * 16;
        Press(0, 0, kNone);
        UpdatePlayerControl();
        EXPECT_EQ(gWorld.PlayerStance, c.stance) << int(c.ammoA) << "/" << int(c.ammoB);
        EXPECT_EQ(Agent().spriteBase, c.stance * 16);
    }
}

TEST_F(PlayerControl, FireButtonDownIgnoresWalkingCrawlingAndJumping)
{
    for (uint8_t stance : {0, 1, 2, 3}) {
        for (uint8_t direction : {2, 4, 6, 0}) {
            SetUp();
            gWorld.PlayerStance = stance;
            // Stances 2 and 3 last only while their ammunition does. Without these rounds the step
            // would fall back to stance 0 and the stance check below would fail.
            gWorld.AmmoA = stance == 2 ? 5 : 0;
            gWorld.AmmoB = stance == 3 ? 5 : 0;
            if (stance == 1)
                Agent().bodyHeight = 8;
            Press(1, 2, direction);
            UpdatePlayerControl();
            EXPECT_EQ(Agent().velX, 0) << int(stance) << "/" << int(direction);
            EXPECT_EQ(Agent().velY, 0);
            EXPECT_EQ(gWorld.PlayerStance, stance);
            EXPECT_EQ(Agent().bodyHeight, stance == 1 ? 8 : 14);
        }
    }
}

TEST_F(PlayerControl, UnarmedStrikeStartsOnlyOnTheFirstFrame)
{
    Press(0, 2, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(Agent().attackTimer, 0);
    EXPECT_TRUE(sound.effects.empty());

    Press(0, 1, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(Agent().attackTimer, 16);
    EXPECT_EQ(sound.effects, std::vector<int>{6});

    // While it runs, walking and jumping are locked out.
    Press(1, 0, 2);
    // The fire button is up here, so only the running strike can be what blocks the walk and the
    // jump. The camera target is still computed: 1000 - 120 = 880.
    UpdatePlayerControl();
    EXPECT_EQ(Agent().velX, 0);
    EXPECT_EQ(Agent().velY, 0);
    EXPECT_EQ(gWorld.CameraTarget, 880);
}

TEST_F(PlayerControl, SingleShot)
{
    gWorld.AmmoA = 2;
    Press(0, 1, kNone);
    // SetUp picks the first cursor with a nonzero draw, which lies far below 1022, so adding 2
    // cannot run into the wrap at 1024.
    const uint16_t cursor = gRandomCursor;
    UpdatePlayerControl();
    EXPECT_EQ(gWorld.BulletTable[0].age, 1);
    EXPECT_EQ(gWorld.BulletTable[0].owner, 0);
    EXPECT_EQ(gWorld.AmmoA, 1);
    EXPECT_EQ(gRandomCursor, cursor + 2);  // the bullet's spread, then the flash chance
    EXPECT_EQ(sound.effects, std::vector<int>{6});

    Press(0, 2, kNone);  // held: no second shot
    UpdatePlayerControl();
    EXPECT_EQ(gWorld.BulletTable[1].age, 0);
    EXPECT_EQ(gWorld.AmmoA, 1);
}

TEST_F(PlayerControl, SingleShotFlashOneTimeInEight)
{
    gWorld.AmmoA = 2;
    // Offset 1, because the bullet's spread takes the first draw and the flash chance the second.
    gRandomCursor = CursorWhereDraw(1, true);
    Press(0, 1, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(gWorld.GameplaySubState, 1);
    EXPECT_EQ(gSurvivors.FlashImage, 6);
    EXPECT_EQ(gSurvivors.FlashCountdown, 5);
}

TEST_F(PlayerControl, ShotWithTheTableFullCostsAmmunitionSilently)
{
    // Age 0 marks a free slot, so any nonzero age fills it. With no bullet there is no spread
    // draw, and the flash chance moves up to the first draw, which SetUp made nonzero.
    for (int s = 0; s < kBullets; ++s)
        gWorld.BulletTable[s].age = 4;
    gWorld.AmmoA = 2;
    const uint16_t cursor = gRandomCursor;
    Press(0, 1, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(gWorld.AmmoA, 1);
    EXPECT_TRUE(sound.effects.empty());
    EXPECT_EQ(gRandomCursor, cursor + 1);  // only the flash chance
}

// The frame number alone decides: a held button fires on frame 10, while a fresh press on frame 11
// does not. Frame 0 counts as a multiple of five.
TEST_F(PlayerControl, RapidFireOnMultiplesOfFive)
{
    struct Case {
        uint32_t frame;
        uint16_t counter;
        bool fires;
    };
    const Case cases[] = {
        {10, 1, true}, {10, 2, true}, {11, 1, false}, {14, 2, false}, {0, 2, true}};
    for (const Case& c : cases) {
        SetUp();
        gWorld.AmmoA = 4;  // AmmoB takes precedence
        gWorld.AmmoB = 3;
        gLoop.FrameCounter = c.frame;
        Press(0, c.counter, kNone);
        UpdatePlayerControl();
        EXPECT_EQ(gWorld.PlayerStance, 3);
        EXPECT_EQ(gWorld.AmmoB, c.fires ? 2 : 3) << c.frame;
        EXPECT_EQ(gWorld.BulletTable[0].age, c.fires ? 1 : 0);
        EXPECT_EQ(gWorld.AmmoA, 4);
    }
}

TEST_F(PlayerControl, Walking)
{
    struct Case {
        uint8_t direction;
        int32_t velX, facing;
    };
    const Case cases[] = {{2, 160000, 0}, {6, -160000, 1}, {1, 0, 1}, {3, 0, 1}, {kNone, 0, 1}};
    for (const Case& c : cases) {
        SetUp();
        // Starting at facing 1 makes direction 2 prove that it turns the agent, and the directions
        // without a walk prove that they leave the facing alone.
        Agent().facing = 1;
        Press(0, 0, c.direction);
        UpdatePlayerControl();
        EXPECT_EQ(Agent().velX, c.velX) << int(c.direction);
        EXPECT_EQ(Agent().facing, c.facing);
    }
}

TEST_F(PlayerControl, CrawlAndStandUp)
{
    Press(0, 0, 4);
    UpdatePlayerControl();
    EXPECT_EQ(gWorld.PlayerStance, 1);
    EXPECT_EQ(Agent().bodyHeight, 8);
    EXPECT_EQ(Agent().spriteBase, 16);

    // Crawling cannot jump, strike or shoot.
    Press(1, 0, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(Agent().velY, 0);
    gWorld.AmmoA = 3;
    Press(0, 1, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(Agent().attackTimer, 0);
    EXPECT_EQ(gWorld.AmmoA, 3);
    EXPECT_EQ(gWorld.BulletTable[0].age, 0);
    // Emptied so that standing up leads to the unarmed stance 0 and not to one chosen by
    // ammunition.
    gWorld.AmmoA = 0;

    Press(0, 0, 0);
    UpdatePlayerControl();
    EXPECT_EQ(gWorld.PlayerStance, 0);
    EXPECT_EQ(Agent().bodyHeight, 14);
    EXPECT_EQ(Agent().spriteBase, 0);
}

// Standing up adds six rows, 100 - 14 = 86 to 91. The cases block the first and the last of them,
// then row 85 just above the head, which must not matter.
TEST_F(PlayerControl, StandingUpNeedsTheRowsAbove)
{
    struct Case {
        int ceilingRow;  // a solid row over the agent's columns
        bool stands;
    };
    // The standing body covers rows 86..99; rows 92..99 are the crawling body.
    const Case cases[] = {{86, false}, {91, false}, {85, true}, {70, true}};
    for (const Case& c : cases) {
        SetUp();
        // The strip is centred on column 500, half the agent's x of 1000, with five columns on
        // either side.
        for (int column = 495; column <= 505; ++column)
            gMap.TileCodeMap[c.ceilingRow * kMapWidth + column] = 13;
        gWorld.PlayerStance = 1;
        Agent().bodyHeight = 8;
        Agent().spriteBase = 16;
        Press(0, 0, 0);
        UpdatePlayerControl();
        EXPECT_EQ(gWorld.PlayerStance, c.stands ? 0 : 1) << c.ceilingRow;
        EXPECT_EQ(Agent().bodyHeight, c.stands ? 14 : 8);
    }
}

// On the ground the count returns to 0, with effect 0 only if it was not 0 already. In the air a
// count of 0 becomes 2, which uses up both jumps, while 1 keeps the second jump available.
TEST_F(PlayerControl, GroundTestAndJumpCount)
{
    struct Case {
        bool inAir;
        uint8_t before, after;
        std::vector<int> effects;
    };
    const Case cases[] = {
        {false, 2, 0, {0}}, {false, 1, 0, {0}}, {false, 0, 0, {}},
        {true, 0, 2, {}},   {true, 1, 1, {}},   {true, 2, 2, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        // Only fixedY is raised, 40 rows above the floor; y keeps its old value, so the ground
        // test has to go by fixedY.
        if (c.inAir)
            Agent().fixedY = 60 * kOne;
        gSurvivors.JumpCount = c.before;
        Press(0, 0, kNone);
        UpdatePlayerControl();
        EXPECT_EQ(gSurvivors.JumpCount, c.after) << c.inAir << "/" << int(c.before);
        EXPECT_EQ(sound.effects, c.effects);
    }
}

// Each jump doubles velX (100000, 200000, 400000) and adds -600000 to velY, so -100000 becomes
// -700000.
TEST_F(PlayerControl, JumpAndDoubleJump)
{
    Agent().velX = 100000;
    Press(1, 0, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(gSurvivors.JumpCount, 1);
    EXPECT_EQ(Agent().velX, 200000);
    EXPECT_EQ(Agent().velY, -600000);
    EXPECT_EQ(sound.effects, std::vector<int>{2});

    // Held: nothing more.
    Agent().fixedY = 60 * kOne;
    // The agent was lifted first because at row 100 the ground test would set the count back to 0,
    // and the next press would be a first jump again.
    Press(2, 0, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(Agent().velY, -600000);

    // A fresh press in the air adds to the current speed.
    Agent().velY = -100000;
    Press(1, 0, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(gSurvivors.JumpCount, 2);
    EXPECT_EQ(Agent().velY, -700000);
    EXPECT_EQ(Agent().velX, 400000);

    // No third jump.
    Press(1, 0, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(gSurvivors.JumpCount, 2);
    EXPECT_EQ(Agent().velY, -700000);
}

TEST_F(PlayerControl, JumpFlashOneTimeInEight)
{
    // Offset 0, since a jump draws nothing before its flash chance.
    gRandomCursor = CursorWhereDraw(0, true);
    Press(1, 0, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(gWorld.GameplaySubState, 1);
    EXPECT_EQ(gSurvivors.FlashImage, 13);
    EXPECT_EQ(gSurvivors.FlashCountdown, 9);
    EXPECT_EQ(Agent().velY, -600000);  // the frame runs on to its end
}

// The ground test runs before the jump is considered: it turns the count of 0 into 2, so the fresh
// press in the same step finds no jump left.
TEST_F(PlayerControl, WalkedOffAnEdgeCannotJump)
{
    Agent().fixedY = 60 * kOne;
    gSurvivors.JumpCount = 0;
    Press(1, 0, kNone);
    UpdatePlayerControl();
    EXPECT_EQ(gSurvivors.JumpCount, 2);
    EXPECT_EQ(Agent().velY, 0);
}

// Jump height under open sky: control sets the impulse, physics passes follow. The peak
// is that of fixedY; the integer row stops changing a pass or two earlier.
TEST_F(PlayerControl, JumpRisesAbout33RowsAndPeaksInTheNinthPass)
{
    Press(1, 0, kNone);
    UpdatePlayerControl();
    const int32_t ground = Agent().fixedY;
    int32_t top = ground;
    int peakPass = 0;
    for (int pass = 1; pass <= 40; ++pass) {
        UpdatePhysics();
        // Rows grow downwards, so a smaller fixedY is higher. The strict comparison keeps the
        // first pass that reaches the peak, and the 40 passes leave time to land.
        if (Agent().fixedY < top) {
            top = Agent().fixedY;
            peakPass = pass;
        }
    }
    EXPECT_GE(ground - top, 32 * kOne);
    EXPECT_LE(ground - top, 34 * kOne);
    EXPECT_EQ(peakPass, 9);
    EXPECT_EQ(Agent().fixedY >> 16, kFloorRow);  // back on the ground
}

}  // namespace
