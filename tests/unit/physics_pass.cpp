// The physics pass on hand-set worlds: movement, steps, bounces, separation, countdowns,
// animation frames and footsteps.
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

constexpr int32_t kOne = 65536;
constexpr int kFloorRow = 100;

class PhysicsWorld : public ::testing::Test {
protected:
    EffectRecorder sound;

    void SetUp() override
    {
        ResetProgramState();
        SetDevice(&sound);
        LoadEffects();
        sound.effects.clear();
    }
    void TearDown() override { SetDevice(nullptr); }

    static void Solid(int column0, int row0, int column1, int row1, uint8_t code = 15)
    {
        for (int row = row0; row <= row1; ++row)
            for (int column = column0; column <= column1; ++column)
                gMap.TileCodeMap[row * kMapWidth + column] = code;
    }
    static void Floor() { Solid(0, kFloorRow, kMapWidth - 1, kMapHeight - 1); }

    // An actor whose ground row (the integer part of fixedY) is `groundRow`.
    static Entity& Place(int i, int32_t fixedX, int32_t groundRow, int32_t hitPoints = 2)
    {
        Entity& e = gWorld.EntityTable[i];
        e.active = 1;
        e.fixedX = fixedX;
        e.fixedY = groundRow * kOne;
        e.x = fixedX / kOne;
        e.y = groundRow + 1;
        e.hitPoints = hitPoints;
        e.bodyHeight = 14;
        e.type = i == 0 ? 0 : 4;
        e.spriteBase = e.type * 16;
        return e;
    }
};

TEST_F(PhysicsWorld, WalkingSettlesAtTwiceTheAcceleration)
{
    Floor();
    Entity& agent = Place(0, 400 * kOne, kFloorRow);
    gSurvivors.JumpCount = 0;
    int32_t lastStep = 0;
    for (int pass = 0; pass < 30; ++pass) {
        agent.velX += 160000;
        const int32_t before = agent.fixedX;
        UpdatePhysics();
        lastStep = agent.fixedX - before;
    }
    // 320000 / 65536: about 4.9 canvas pixels a frame.
    EXPECT_GE(lastStep, 319990);
    EXPECT_LE(lastStep, 320000);
    EXPECT_EQ(agent.fixedY, kFloorRow * kOne);  // no gravity while standing
    EXPECT_EQ(agent.velY, 0);
}

TEST_F(PhysicsWorld, FallingSettlesAt150000)
{
    Entity& agent = Place(0, 1000 * kOne, 30);
    for (int pass = 0; pass < 120; ++pass) {
        agent.fixedY = 30 * kOne;  // keep it high in open sky
        UpdatePhysics();
    }
    EXPECT_GE(agent.velY, 149990);
    EXPECT_LE(agent.velY, 150000);
}

TEST_F(PhysicsWorld, SingleRowStepIsClimbed)
{
    Floor();
    Solid(520, kFloorRow - 1, kMapWidth - 1, kFloorRow - 1);  // one row higher from column 520
    Entity& agent = Place(0, 1000 * kOne, kFloorRow);
    for (int pass = 0; pass < 40; ++pass) {
        agent.velX += 160000;
        UpdatePhysics();
    }
    EXPECT_GT(agent.x, 1100);
    EXPECT_EQ(agent.fixedY >> 16, kFloorRow - 1);
}

TEST_F(PhysicsWorld, BlockedHorizontalMove)
{
    // The body sits one step short of a wall at column 600: any move to the right reaches it.
    const int32_t start = (2 * 600 - 2) * kOne - 5000;
    struct Case {
        int32_t velX;
        bool lowWall;  // one row high: the step up is free
        int32_t dx, dy, velXAfter;
    };
    const Case cases[] = {
        {10000, false, 0, 0, 5000},        // too slow to try the step: damping only
        {10001, false, 0, 0, 2500},        // halved, then damped
        {10001, true, kOne, -kOne, 5000},  // one pixel over, one row up
        {-10001, true, -10001, 0, -5000},  // moving away is free
    };
    for (const Case& c : cases) {
        SetUp();
        Floor();
        Solid(600, c.lowWall ? kFloorRow - 1 : 20, 610, kFloorRow - 1);
        Entity& e = Place(0, start, kFloorRow);
        e.velX = c.velX;

        UpdatePhysics();

        EXPECT_EQ(e.fixedX - start, c.dx) << c.velX << (c.lowWall ? " low" : " tall");
        EXPECT_EQ(e.fixedY - kFloorRow * kOne, c.dy);
        EXPECT_EQ(e.velX, c.velXAfter);
    }
}

TEST_F(PhysicsWorld, MovesAreTestedAtTheDestinationOnly)
{
    Solid(600, 20, 600, 119);  // a wall one column thick
    // From columns 596..599 to 601..604: 10 canvas pixels carry the box past it.
    Entity& e = Place(0, (2 * 598) * kOne, 60);
    e.velX = 10 * kOne;
    UpdatePhysics();
    EXPECT_EQ(e.fixedX, (2 * 598 + 10) * kOne);
}

TEST_F(PhysicsWorld, VerticalBounce)
{
    struct Case {
        int32_t groundRow, velY;
        bool blocked;
    };
    const Case cases[] = {
        {kFloorRow - 2, 200000, true},  // lands: 3 rows down is in the floor
        {kFloorRow - 5, 200000, false},
        {18, -200000, true},  // rising into row 16 counts as a ceiling
        {20, -200000, false},
    };
    for (const Case& c : cases) {
        SetUp();
        Floor();
        Entity& e = Place(0, 1000 * kOne, c.groundRow);
        e.velY = c.velY;
        const int32_t startY = e.fixedY;
        const bool gravity = BodyIsFree(e.fixedX, e.fixedY + kOne, 0);

        UpdatePhysics();

        const int32_t v = c.velY + (gravity ? 30000 : 0);
        if (c.blocked) {
            EXPECT_EQ(e.fixedY, startY) << c.groundRow;
            EXPECT_EQ(e.velY, static_cast<int32_t>(-v / 8 * 5 / 6)) << c.groundRow;
        } else {
            EXPECT_EQ(e.fixedY, startY + v) << c.groundRow;
            EXPECT_EQ(e.velY, v * 5 / 6);
        }
    }
}

TEST_F(PhysicsWorld, Separation)
{
    struct Case {
        int32_t dx, dy;  // neighbour minus actor, integer positions
        int32_t neighbourHp;
        int32_t actorHp;
        int32_t velXAfter;  // actor's, after damping
    };
    const Case cases[] = {
        {0, 0, 2, 2, -50000},  // equal x: pushed left
        {15, 0, 2, 2, -50000}, {16, 0, 2, 2, 0},       {-15, 0, 2, 2, 50000},
        {-16, 0, 2, 2, 0},     {0, 2, 2, 2, -50000},    // neighbour 2 rows lower still pushes
        {0, 3, 2, 2, 0},       {0, -15, 2, 2, -50000},  // actor 15 rows below a neighbour is pushed
        {0, -16, 2, 2, 0},     {5, 0, 0, 2, 0},         // a dying neighbour does not push
        {5, 0, 2, 0, 0},                                // a dying actor is not pushed
    };
    for (const Case& c : cases) {
        SetUp();
        // Entry 1 is processed before entry 2, so it sees 2 where the test put it.
        Entity& actor = Place(1, 1000 * kOne, 60, c.actorHp);
        actor.facing = 1;  // facing away from the (absent) agent
        Place(2, (1000 + c.dx) * kOne, 60 + c.dy, c.neighbourHp);

        UpdatePhysics();

        EXPECT_EQ(actor.velX, c.velXAfter) << c.dx << "," << c.dy;
    }
}

TEST_F(PhysicsWorld, PushesAddUp)
{
    Entity& actor = Place(1, 1000 * kOne, 60);
    actor.facing = 1;
    Place(2, 1010 * kOne, 60);
    Place(3, 1005 * kOne, 61);
    UpdatePhysics();
    EXPECT_EQ(actor.velX, -100000);
}

TEST_F(PhysicsWorld, DyingCountdownAndCorpse)
{
    struct Case {
        int32_t hitPoints, hitPointsAfter, offset;
    };
    const Case cases[] = {
        {0, -1, 12},    {-6, -7, 12},   {-7, -8, 13},   {-15, -16, 14},
        {-23, -24, 15}, {-29, -30, 15}, {-30, -30, 15},
    };
    for (const Case& c : cases) {
        SetUp();
        Floor();
        Entity& e = Place(5, 1000 * kOne, kFloorRow, c.hitPoints);
        e.type = 9;
        e.spriteBase = 144;
        e.attackTimer = 5;  // frozen while dying
        UpdatePhysics();
        EXPECT_EQ(e.hitPoints, c.hitPointsAfter) << c.hitPoints;
        EXPECT_EQ(e.frame, 144 + c.offset) << c.hitPoints;
        EXPECT_EQ(e.attackTimer, 5);
    }
}

TEST_F(PhysicsWorld, BossCorpseEndsTheLevelOnFlaggedLevelsOnly)
{
    struct Case {
        uint8_t level;
        int32_t type;
        bool ends;
    };
    const Case cases[] = {{2, 9, true}, {2, 8, false}, {0, 5, false}, {5, 15, true}};
    for (const Case& c : cases) {
        SetUp();
        gScene.LevelNumber = c.level;
        Entity& boss = Place(3, 1000 * kOne, 60, -29);
        boss.type = c.type;
        UpdatePhysics();
        EXPECT_EQ(boss.hitPoints, -30);
        EXPECT_EQ(gWorld.LevelCompleteFlag, 0) << "only on the frame after reaching -30";
        UpdatePhysics();
        EXPECT_EQ(gWorld.LevelCompleteFlag, c.ends ? 1 : 0) << int(c.level) << "/" << c.type;
    }
}

TEST_F(PhysicsWorld, HurtFrameFreezesTheStrike)
{
    Floor();
    Entity& e = Place(0, 1000 * kOne, kFloorRow, 3);
    e.spriteBase = 32;
    e.hurtTimer = 2;
    e.attackTimer = 9;
    UpdatePhysics();
    EXPECT_EQ(e.frame, 32 + 12);
    EXPECT_EQ(e.hurtTimer, 1);
    EXPECT_EQ(e.attackTimer, 9);
}

TEST_F(PhysicsWorld, StrikeFramesThenResolution)
{
    Floor();
    Entity& agent = Place(0, 1000 * kOne, kFloorRow, 3);
    agent.attackTimer = 16;
    const int expected[16] = {7, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11};
    for (int pass = 0; pass < 16; ++pass) {
        if (pass == 15) {
            // An enemy 27 pixels behind the agent, arriving for the last pass.
            Entity& enemy = Place(1, 973 * kOne, kFloorRow, 2);
            enemy.facing = 1;
        }
        UpdatePhysics();
        EXPECT_EQ(agent.frame, expected[pass]) << pass;
    }
    EXPECT_EQ(agent.attackTimer, 0);
    EXPECT_EQ(gWorld.EntityTable[1].hitPoints, 1);
    EXPECT_EQ(gWorld.EntityTable[1].hurtTimer, 4);  // hit by entry 0, then its own pass counts down
}

TEST_F(PhysicsWorld, AnimationPhaseAndFootsteps)
{
    Floor();
    Entity& agent = Place(0, 400 * kOne, kFloorRow, 3);
    gSurvivors.JumpCount = 0;
    std::vector<int> steps;
    for (uint32_t frame = 0; frame < 32; ++frame) {
        gLoop.FrameCounter = frame;
        agent.velX += 160000;
        UpdatePhysics();
        EXPECT_EQ(agent.frame, 4 + static_cast<int32_t>((frame / 4) % 4)) << frame;
        if (!sound.effects.empty()) {
            steps.push_back(static_cast<int>(frame) * 10 + sound.effects.back());
            sound.effects.clear();
        }
    }
    EXPECT_EQ(steps, (std::vector<int>{40, 121, 200, 281}));

    // In the air (JumpCount not 0) and for enemies, moving is silent.
    gSurvivors.JumpCount = 2;
    gLoop.FrameCounter = 4;
    agent.velX += 160000;
    UpdatePhysics();
    EXPECT_TRUE(sound.effects.empty());

    SetUp();
    Floor();
    gSurvivors.JumpCount = 0;
    Entity& enemy = Place(1, 400 * kOne, kFloorRow, 3);
    enemy.facing = 1;
    gLoop.FrameCounter = 4;
    enemy.velX = 300000;
    UpdatePhysics();
    EXPECT_EQ(enemy.frame, 64 + 4 + 1);
    EXPECT_TRUE(sound.effects.empty());
}

// Walking or standing is judged on the velocities damping leaves, not on what the
// enemy's behaviour step then adds for the next pass.
TEST_F(PhysicsWorld, EnemyFrameFollowsTheDampedVelocity)
{
    const struct {
        int32_t velX;    // before the pass; damping halves it
        uint8_t facing;  // the chase adds 120000 toward the facing
        bool walking;
    } cases[] = {
        {0, 0, false},      // damped 0, then +120000: still a standing frame
        {240000, 1, true},  // damped 120000, then -120000: a walking frame
        {20000, 1, false},  // damped 10000 is not above the threshold
        {20002, 0, true},   // damped 10001 is
    };
    for (const auto& c : cases) {
        SetUp();
        Floor();
        gLoop.FrameCounter = 0;
        Entity& worker = Place(1, 400 * kOne, kFloorRow, 2);
        worker.type = 8;  // chases at 12, never shoots
        worker.spriteBase = 8 * 16;
        worker.alertTimer = 60;
        worker.facing = c.facing;
        worker.velX = c.velX;
        UpdatePhysics();
        EXPECT_EQ(worker.frame, 8 * 16 + (c.walking ? 4 : 0))
            << "velX " << c.velX << ", facing " << int(c.facing);
    }
}

TEST_F(PhysicsWorld, StandingFrameFollowsTheCounter)
{
    Floor();
    Entity& agent = Place(0, 400 * kOne, kFloorRow, 3);
    agent.spriteBase = 48;
    for (uint32_t frame : {0u, 3u, 4u, 9u, 15u, 16u}) {
        gLoop.FrameCounter = frame;
        UpdatePhysics();
        EXPECT_EQ(agent.frame, 48 + static_cast<int32_t>((frame / 4) % 4)) << frame;
    }
}

TEST_F(PhysicsWorld, IntegerCopies)
{
    Floor();
    Entity& e = Place(0, 1234 * kOne + 40000, kFloorRow, 3);
    UpdatePhysics();
    EXPECT_EQ(e.x, 1234);
    EXPECT_EQ(e.y, kFloorRow + 1);
}

}  // namespace
