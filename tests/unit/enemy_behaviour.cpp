// One enemy's behaviour step on hand-set worlds: sight, idling, hop, facing, attacks,
// chase, patrol turns and the anti-dither lunge.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/canvas.h"
#include "services/datafile.h"
#include "services/random.h"
#include "services/state.h"
#include "support/covert_run.h"
#include "support/level_fixture.h"

namespace {

constexpr int32_t kOne = 65536;
constexpr int kFloorRow = 100;
constexpr int kEnemy = 7;

// The first cursor whose next draws, masked to the given widths, satisfy `pred`.
template <typename Pred>
uint16_t FindCursor(Pred pred)
{
    for (int c = 0; c < 1024; ++c)
        if (pred(c))
            return static_cast<uint16_t>(c);
    ADD_FAILURE() << "no such cursor";
    return 0;
}

uint8_t Draw(int cursor, int width)
{
    return RandomTable[cursor & 1023] & ((1 << width) - 1);
}

class EnemyStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        Solid(0, kFloorRow, kMapWidth - 1, kMapHeight - 1, 15);
        Place(0, 1500, 5);
        Entity& e = Place(kEnemy, 1000, 2);
        e.type = 5;  // shoots; patrol 4, chase 12
        e.spriteBase = 80;
        // No random turn or wake-up unless a test asks for one.
        gRandomCursor = FindCursor([](int c) { return Draw(c, 6) != 0; });
    }

    static void Solid(int column0, int row0, int column1, int row1, uint8_t code = 13)
    {
        for (int row = row0; row <= row1; ++row)
            for (int column = column0; column <= column1; ++column)
                gMap.TileCodeMap[row * kMapWidth + column] = code;
    }

    // Standing on the floor at canvas x.
    static Entity& Place(int i, int32_t x, int32_t hitPoints)
    {
        Entity& e = gWorld.EntityTable[i];
        e.active = 1;
        e.x = x;
        e.y = kFloorRow + 1;
        e.fixedX = x * kOne;
        e.fixedY = kFloorRow * kOne;
        e.hitPoints = hitPoints;
        e.bodyHeight = 14;
        return e;
    }

    static Entity& Me() { return gWorld.EntityTable[kEnemy]; }
    static Entity& Agent() { return gWorld.EntityTable[0]; }

    static void MoveAgent(int32_t x, int32_t y = kFloorRow + 1)
    {
        Agent().x = x;
        Agent().y = y;
        Agent().fixedX = x * kOne;
        Agent().fixedY = (y - 1) * kOne;
    }
};

// Seen: the timer is renewed to 100 and counted down to 99 by the same step.
// Not seen: a patrolling timer of 30 just counts down to 29.
TEST_F(EnemyStep, Sight)
{
    struct Case {
        int32_t facing, dx;
        uint8_t stance;
        int wallColumn;  // a solid column on the line, or -1
        bool seen;
    };
    const Case cases[] = {
        {0, 50, 0, -1, true},    {1, 50, 0, -1, false},  {1, -50, 0, -1, true},
        {0, -50, 0, -1, false},  {1, 5, 0, -1, false},   {0, -5, 0, -1, false},
        {0, 0, 0, -1, true},     {1, 0, 0, -1, false},  // equal x: only facing right sees
        {0, 140, 0, -1, true},   {0, 141, 0, -1, false}, {1, -140, 0, -1, true},
        {0, 50, 1, -1, true},    {0, 51, 1, -1, false},  {1, -51, 1, -1, false},
        {0, 100, 0, 524, false},  // a wall mid-way hides the agent
        {0, 100, 0, 548, true},   // in the last 4/25 next to the agent it does not
        {0, 100, 0, 525, true},   // samples land on every other column here
    };
    for (const Case& c : cases) {
        SetUp();
        Me().facing = c.facing;
        gSurvivors.PreviousFacing[kEnemy] = static_cast<uint8_t>(c.facing);
        Me().alertTimer = 30;
        MoveAgent(1000 + c.dx);
        gWorld.PlayerStance = c.stance;
        if (c.wallColumn >= 0)
            Solid(c.wallColumn, 80, c.wallColumn, 99);
        UpdateEnemyBehaviour(kEnemy);
        EXPECT_EQ(Me().alertTimer, c.seen ? 99 : 29)
            << "facing " << c.facing << " dx " << c.dx << " stance " << int(c.stance) << " wall "
            << c.wallColumn;
    }
}

TEST_F(EnemyStep, SightLineRunsSevenRowsAboveBoth)
{
    // A solid cell in row y - 7 on the line hides the agent; one in row y - 6 does not.
    for (int row : {kFloorRow + 1 - 7, kFloorRow + 1 - 6}) {
        SetUp();
        Me().alertTimer = 30;
        MoveAgent(1080);
        gMap.TileCodeMap[row * kMapWidth + 520] = 13;
        UpdateEnemyBehaviour(kEnemy);
        EXPECT_EQ(Me().alertTimer, row == kFloorRow - 6 ? 29 : 99) << row;
    }
}

TEST_F(EnemyStep, IdleWaitsThenTakesAStint)
{
    // A non-zero 5-bit draw: no change, one draw.
    const uint16_t quiet = FindCursor([](int c) { return Draw(c, 5) != 0; });
    gRandomCursor = quiet;
    Me().facing = 1;  // away from the agent
    gSurvivors.PreviousFacing[kEnemy] = 1;
    UpdateEnemyBehaviour(kEnemy);
    EXPECT_EQ(Me().alertTimer, 0);
    EXPECT_EQ(Me().velX, 0);
    EXPECT_EQ(gRandomCursor, quiet + 1);

    // A zero draw: two more draws, widths 5 and 4, give the stint; no move this frame.
    const uint16_t wake =
        FindCursor([](int c) { return Draw(c, 5) == 0 && Draw(c + 1, 5) + Draw(c + 2, 4) > 0; });
    gRandomCursor = wake;
    UpdateEnemyBehaviour(kEnemy);
    EXPECT_EQ(Me().alertTimer, Draw(wake + 1, 5) + Draw(wake + 2, 4));
    EXPECT_EQ(Me().velX, 0);
    EXPECT_EQ(gRandomCursor, wake + 3);
}

TEST_F(EnemyStep, HopOnlyAt98OnTheGround)
{
    struct Case {
        int32_t alert;
        bool onGround;
        int32_t velY;
    };
    const Case cases[] = {{98, true, -400000}, {98, false, 0}, {97, true, 0}, {99, true, 0}};
    for (const Case& c : cases) {
        SetUp();
        Me().facing = 1;  // the agent, to the right, is out of sight
        gSurvivors.PreviousFacing[kEnemy] = 0;
        gSurvivors.TurnCounter[kEnemy] = 0;
        Me().alertTimer = c.alert;
        if (!c.onGround)
            Me().fixedY = 60 * kOne;
        UpdateEnemyBehaviour(kEnemy);
        EXPECT_EQ(Me().velY, c.velY) << c.alert << "/" << c.onGround;
    }
}

TEST_F(EnemyStep, FacesTheAgentWhileAlerted)
{
    struct Case {
        int32_t alert, agentX, facingBefore, facingAfter;
    };
    const Case cases[] = {
        {71, 1400, 1, 0}, {71, 600, 0, 1}, {71, 1000, 0, 1},  // equal x: turns left
        {70, 1400, 1, 1}, {70, 600, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Me().alertTimer = c.alert;
        Me().facing = c.facingBefore;
        gSurvivors.PreviousFacing[kEnemy] = static_cast<uint8_t>(c.facingAfter);
        MoveAgent(c.agentX);
        UpdateEnemyBehaviour(kEnemy);
        EXPECT_EQ(Me().facing, c.facingAfter) << c.alert << "/" << c.agentX;
    }
}

TEST_F(EnemyStep, ShootersFireOnTheirFrameOfThirty)
{
    struct Case {
        int index;
        uint32_t frame;
        bool fires;
    };
    const Case cases[] = {
        {7, 7, true}, {7, 37, true}, {7, 8, false}, {37, 7, true}, {37, 8, false}};
    for (const Case& c : cases) {
        SetUp();
        if (c.index != kEnemy) {
            gWorld.EntityTable[c.index] = Me();
            Me() = Entity{};
        }
        gWorld.EntityTable[c.index].facing = 0;
        MoveAgent(1080);
        gLoop.FrameCounter = c.frame;
        UpdateEnemyBehaviour(c.index);
        EXPECT_EQ(gWorld.BulletTable[0].age, c.fires ? 1 : 0) << c.index << "@" << c.frame;
        if (c.fires) {
            EXPECT_EQ(gWorld.BulletTable[0].owner, c.index);
        }
    }
}

TEST_F(EnemyStep, NonShootersStrikeWithinReach)
{
    struct Case {
        int32_t dx, dy;
        int32_t alert;
        int32_t attackTimer;
    };
    const Case cases[] = {
        {24, 0, 100, 16}, {25, 0, 100, 0}, {24, -13, 100, 16},
        {20, 14, 100, 0}, {10, 0, 99, 16},  // one more attack frame after the last sighting
        {10, 0, 98, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Me().type = 8;  // does not shoot
        Me().spriteBase = 128;
        Me().facing = 1;  // the agent is behind: not seen, the timer decides
        MoveAgent(1000 + c.dx, kFloorRow + 1 + c.dy);
        Me().alertTimer = c.alert;
        UpdateEnemyBehaviour(kEnemy);
        EXPECT_EQ(Me().attackTimer, c.attackTimer) << c.dx << "," << c.dy << " alert " << c.alert;
        EXPECT_EQ(gWorld.BulletTable[0].age, 0);
    }
}

TEST_F(EnemyStep, SpeedsByMode)
{
    struct Case {
        int32_t type, alert, facing, velX;
    };
    const Case cases[] = {
        {5, 30, 0, 40000},   {5, 30, 1, -40000},   // patrol 4
        {5, 60, 0, 120000},  {5, 60, 1, -120000},  // chase 12, facing kept
        {4, 80, 1, -120000},                       // chase -12: faces the agent, moves away
        {5, 0, 0, 0},                              // idle
    };
    for (const Case& c : cases) {
        SetUp();
        Me().type = c.type;
        Me().facing = c.facing;
        gSurvivors.PreviousFacing[kEnemy] = static_cast<uint8_t>(c.type == 4 ? 0 : c.facing);
        MoveAgent(1900);  // far to the right, unseen
        Me().alertTimer = c.alert;
        const uint16_t quiet = FindCursor([](int k) { return Draw(k, 5) != 0 && Draw(k, 6) != 0; });
        gRandomCursor = quiet;
        UpdateEnemyBehaviour(kEnemy);
        EXPECT_EQ(Me().velX, c.velX) << c.type << "/" << c.alert << "/" << c.facing;
        EXPECT_EQ(Me().alertTimer, c.alert > 0 ? c.alert - 1 : 0);
    }
}

TEST_F(EnemyStep, ChaseJumpsGapsFromTheGround)
{
    struct Case {
        bool gapAhead, onGround;
        int32_t velY;
    };
    const Case cases[] = {{true, true, -400000}, {false, true, 0}, {true, false, 0}};
    for (const Case& c : cases) {
        SetUp();
        // The body covers columns 498..501 and, ahead, 499..502: only column 498 holds it.
        if (c.gapAhead)
            Solid(499, kFloorRow, 520, kMapHeight - 1, 0);
        if (!c.onGround)
            Me().fixedY = 60 * kOne;
        Me().facing = 0;  // toward the gap, agent unseen far to the right
        gSurvivors.PreviousFacing[kEnemy] = 0;
        MoveAgent(1900);
        Me().alertTimer = 60;
        UpdateEnemyBehaviour(kEnemy);
        EXPECT_EQ(Me().velY, c.velY) << c.gapAhead << "/" << c.onGround;
        EXPECT_EQ(Me().facing, 0);  // a chasing enemy never turns at the gap
    }
}

TEST_F(EnemyStep, PatrolTurns)
{
    struct Case {
        bool dropAhead, wallAhead, wallBehind, randomTurn;
        int32_t facingAfter;
    };
    const Case cases[] = {
        {true, false, false, false, 1}, {false, true, false, false, 1},
        {true, false, true, false, 0},  // turns from the drop, meets the wall, turns back
        {false, false, false, true, 1}, {false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // The body covers columns 498..501; ahead to the right 499..502, to the left 496..499.
        if (c.dropAhead)
            Solid(499, kFloorRow, 520, kMapHeight - 1, 0);
        if (c.wallAhead)
            Solid(502, 60, 505, kFloorRow - 1);
        if (c.wallBehind)
            Solid(495, 60, 497, kFloorRow - 1);
        Me().facing = 0;
        gSurvivors.PreviousFacing[kEnemy] = 0;
        Me().alertTimer = 30;
        MoveAgent(1900);
        gRandomCursor = FindCursor([&](int k) { return (Draw(k, 6) == 0) == c.randomTurn; });
        UpdateEnemyBehaviour(kEnemy);
        EXPECT_EQ(Me().facing, c.facingAfter)
            << c.dropAhead << c.wallAhead << c.wallBehind << c.randomTurn;
    }
}

TEST_F(EnemyStep, AntiDitherLunge)
{
    struct Case {
        uint8_t counterBefore;
        bool turns, onGround;
        uint8_t counterAfter;
        int32_t extraVelX, velY;
    };
    const Case cases[] = {
        {0, true, true, 3, 0, 0},
        {16, true, true, 19, 0, 0},
        {17, true, true, 0, -120000, -400000},  // 21: jumps and lunges the way it now faces
        {17, true, false, 0, -120000, 0},
        {17, false, true, 16, 0, 0},
        {0, false, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // Chasing (no turns of its own) with the agent unseen behind it, walking left at 12.
        Me().facing = 1;
        gSurvivors.PreviousFacing[kEnemy] = c.turns ? 0 : 1;
        gSurvivors.TurnCounter[kEnemy] = c.counterBefore;
        if (!c.onGround)
            Me().fixedY = 60 * kOne;
        Me().alertTimer = 60;
        MoveAgent(1900);
        UpdateEnemyBehaviour(kEnemy);
        const int32_t walk = -120000;
        EXPECT_EQ(gSurvivors.TurnCounter[kEnemy], c.counterAfter)
            << int(c.counterBefore) << c.turns << c.onGround;
        EXPECT_EQ(Me().velX - walk, c.extraVelX);
        EXPECT_EQ(Me().velY, c.velY);
        EXPECT_EQ(gSurvivors.PreviousFacing[kEnemy], Me().facing);
    }
}

// The turn bookkeeping belongs to the entity index: a level load keeps it, so the next
// level's enemy in the same slot inherits it.
TEST_F(EnemyStep, TurnBookkeepingSurvivesALevelLoad)
{
    const std::string data = MakeDataDir(false);
    LevelBuilder level = LevelBuilder::Flat(100, 20);
    level.Enemy(400, 99).Enemy(500, 99).Enemy(600, 99);
    ASSERT_FALSE(level.WriteTo(data, 0).empty());
    gDataRoot = data;
    gSurvivors.TurnCounter[3] = 9;
    gSurvivors.PreviousFacing[3] = 1;
    gScene.LevelNumber = 0;
    LoadLevel();
    gDataRoot.clear();
    ASSERT_EQ(gWorld.EntityTable[3].active, 1);
    EXPECT_EQ(gSurvivors.TurnCounter[3], 9);
    EXPECT_EQ(gSurvivors.PreviousFacing[3], 1);

    // The new enemy faces right (0): to its slot that is a turn.
    gRandomCursor = FindCursor([](int c) { return Draw(c, 5) != 0; });
    UpdateEnemyBehaviour(3);
    EXPECT_EQ(gSurvivors.TurnCounter[3], 9 + 4 - 1);
    EXPECT_EQ(gSurvivors.PreviousFacing[3], 0);
}

}  // namespace
