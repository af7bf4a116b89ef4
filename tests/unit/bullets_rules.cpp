// Bullets, wall destruction, the hit rule and strikes, driven in-process on a hand-set world.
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

// Checks the rules for shots, walls, damage and strikes against the global world and map, with no
// frame loop running. The fixture resets the program, installs a recording device and loads the
// effects; its helpers then write actors, bullets and map cells straight into the tables. A test
// calls one game function and reads back the tables and the list of effects played. Table-driven
// tests call SetUp again for each case, so that no actor, cell or sound carries over to the next.
class BulletWorld : public ::testing::Test {
protected:
    EffectRecorder sound;

    void SetUp() override
    {
        ResetProgramState();
        SetDevice(&sound);
        LoadEffects();
        // The recorder outlives a repeated SetUp, so without this the effects of earlier cases
        // would still be in the list.
        sound.effects.clear();
    }
    void TearDown() override { SetDevice(nullptr); }

    // An actor standing with its integer position at (x, y).
    static Entity& Place(int i, int32_t x, int32_t y, int32_t hitPoints = 2)
    {
        // Fills only the fields set here; the rest keep what the reset left, so a test sets facing
        // or timers itself afterwards. Slot 0 is the agent, and the other slots are enemies.
        Entity& e = gWorld.EntityTable[i];
        e.active = 1;
        e.x = x;
        e.y = y;
        e.fixedX = x * 65536;
        // The fixed-point position has 16 fraction bits, and its y lies one pixel above the
        // integer y: y 60 gives 59 * 65536.
        e.fixedY = (y - 1) * 65536;
        e.hitPoints = hitPoints;
        e.bodyHeight = 14;
        e.type = i == 0 ? 0 : 4;
        return e;
    }

    // A bullet that arrives at (x, y) with this frame's move.
    static Bullet& Fly(int slot, int32_t x, int32_t y, int32_t owner, int32_t direction = 0,
                       int32_t age = 3)
    {
        Bullet& b = gWorld.BulletTable[slot];
        b.age = age;
        b.direction = direction;
        // UpdateBullets moves a bullet 8 pixels before testing it, so the start is set back by
        // that much: to arrive at 108 flying right it starts at 100, flying left at 116.
        b.x = direction == 0 ? x - 8 : x + 8;
        b.y = y;
        b.owner = owner;
        return b;
    }

    // Cells are stored row by row. The colour defaults to a non-zero value so that a test can see
    // the foreground being cleared along with the code.
    static void SetCell(int column, int row, uint8_t code, uint8_t colour = 9)
    {
        gMap.TileCodeMap[row * kMapWidth + column] = code;
        gMap.ForegroundLayer[row * kMapWidth + column] = colour;
    }
};

TEST_F(BulletWorld, SpawnStartsBesideTheShooterWithOneRandomDraw)
{
    struct Case {
        int32_t facing;
        int32_t expectedX;
    };
    // The bullet starts 20 pixels from the shooter's x of 100, on the side it faces: 120 for
    // facing 0, 80 for facing 1.
    for (const Case c : {Case{0, 120}, Case{1, 80}}) {
        SetUp();
        Entity& shooter = Place(3, 100, 60);
        shooter.facing = c.facing;
        // A non-zero age marks a slot as taken. With 0, 1 and 3 in use, the new bullet has to go
        // into the gap at 2 and not after the last one.
        gWorld.BulletTable[0].age = 5;
        gWorld.BulletTable[1].age = 5;
        gWorld.BulletTable[3].age = 5;
        gRandomCursor = 77;
        // Draws the same value that SpawnBullet is about to draw, then puts the cursor back, so
        // the expected height needs no fixed random number.
        const int32_t spread = RandomBits(2);
        gRandomCursor = 77;

        SpawnBullet(3);

        const Bullet& b = gWorld.BulletTable[2];  // the lowest free slot
        EXPECT_EQ(b.age, 1);
        EXPECT_EQ(b.x, c.expectedX);
        EXPECT_EQ(b.direction, c.facing);
        EXPECT_EQ(b.y, 60 + spread - 10);
        EXPECT_EQ(b.owner, 3);
        // One step from 77: a second draw would shift every later random result.
        EXPECT_EQ(gRandomCursor, 78);
        EXPECT_EQ(gWorld.BulletTable[4].age, 0);
        EXPECT_EQ(sound.effects, std::vector<int>{6});
    }
}

TEST_F(BulletWorld, SpawnIntoFullTableChangesNothing)
{
    Place(0, 500, 60);
    for (int s = 0; s < kBullets; ++s)
        Fly(s, 1000 + 10 * s, 30, 0);
    // A refused shot must not use up a random number either, so the cursor is kept for comparison
    // along with the bullets.
    const uint16_t cursor = gRandomCursor;
    std::vector<Bullet> before(gWorld.BulletTable, gWorld.BulletTable + kBullets);

    SpawnBullet(0);

    EXPECT_EQ(gRandomCursor, cursor);
    EXPECT_TRUE(sound.effects.empty());
    for (int s = 0; s < kBullets; ++s)
        EXPECT_EQ(gWorld.BulletTable[s].x, before[s].x) << s;
}

TEST_F(BulletWorld, LeftwardBulletIsFirstTestedEightPixelsOn)
{
    // The bullet appears at 80 and moves before its first test, so that test happens at 72, 28
    // pixels left of the shooter.
    Entity& shooter = Place(0, 100, 60);
    shooter.facing = 1;
    SpawnBullet(0);
    EXPECT_EQ(gWorld.BulletTable[0].x, 80);
    UpdateBullets();
    EXPECT_EQ(gWorld.BulletTable[0].x, 72);
    EXPECT_EQ(gWorld.BulletTable[0].age, 2);
}

// Removal by age and bounds, with the agent placed where a tested enemy shot hits it.
TEST_F(BulletWorld, RemovalByAgeAndBounds)
{
    struct Case {
        int32_t x, y, direction, age;
        bool tested;
    };
    // The cases sit on both sides of each limit. Heights 2 and 118 are still tested while 1 and
    // 119 are not; age 19 becomes 20 and is tested, while age 20 becomes 21 and is removed.
    const Case cases[] = {
        {3998, 60, 0, 3, false},  // moves to 4006: gone without a test
        {3990, 60, 0, 3, true},   // moves to 3998: still in bounds
        {6, 60, 1, 3, false},     // moves to -2: negative counts as too large
        {10, 60, 1, 3, true},     // moves to 2
        {500, 1, 0, 1, false},   {500, 119, 0, 1, false}, {500, 2, 0, 1, true},
        {500, 118, 0, 1, true},  {500, 60, 0, 20, false},  // passes age 20
        {500, 60, 0, 19, true},
    };
    for (const Case& c : cases) {
        SetUp();
        Bullet& b = gWorld.BulletTable[0];
        b = Bullet{c.age, c.direction, c.x, c.y, 1};
        const int32_t landed = c.x + (c.direction ? -8 : 8);
        // The bullet lands 5 pixels above the agent's y, inside the box for enemy shots, so a
        // bullet that is tested at all must hit.
        Place(0, landed, c.y + 5, 5);

        UpdateBullets();

        // The slot is free either way, after a hit or a plain removal. Only the hit points and the
        // sound below tell the two apart.
        EXPECT_EQ(b.age, 0) << c.x << "," << c.y;
        EXPECT_EQ(b.x, landed);
        EXPECT_EQ(gWorld.EntityTable[0].hitPoints, c.tested ? 4 : 5)
            << c.x << "," << c.y << " age " << c.age;
        EXPECT_EQ(sound.effects, c.tested ? std::vector<int>{4} : std::vector<int>{});
    }
}

TEST_F(BulletWorld, CellCodesThatStopOrPass)
{
    struct Case {
        uint8_t code;
        bool stops;
        std::vector<int> effects;
    };
    const Case cases[] = {
        {15, true, {0}},   // hard wall: no hit on the enemy standing in it
        {13, false, {4}},  // solid for bodies, not for bullets
        {11, false, {4}},
        {14, false, {4}},
    };
    for (const Case& c : cases) {
        SetUp();
        // A cell is two pixels wide and one high, so x 108 falls in column 54 while y 50 is row
        // 50. The enemy stands at the same spot, which shows whether the bullet got past the cell.
        SetCell(54, 50, c.code);
        Place(1, 108, 50);
        Fly(0, 108, 50, 0);

        UpdateBullets();

        EXPECT_EQ(gWorld.BulletTable[0].age, 0) << int(c.code);
        EXPECT_EQ(gWorld.EntityTable[1].hitPoints, c.stops ? 2 : 1) << int(c.code);
        EXPECT_EQ(sound.effects, c.effects) << int(c.code);
        EXPECT_EQ(gMap.TileCodeMap[50 * kMapWidth + 54], c.code);
    }
}

TEST_F(BulletWorld, LShapedWallGoesWholeWithOneSound)
{
    // 20 cells down column 60, 10 along row 59 to the right: 30 cells.
    for (int row = 40; row <= 59; ++row)
        SetCell(60, row, 12);
    for (int column = 61; column <= 70; ++column)
        SetCell(column, 59, 12);
    SetCell(71, 58, 12);  // touches (70, 59) only diagonally
    SetCell(59, 39, 12);  // touches (60, 40) only diagonally
    // This cell shares a side with (62, 59), so it is the code that keeps it out of the fill, not
    // the distance.
    SetCell(62, 58, 13);  // a solid wall beside it stays too
    // The bullet lands only 4 pixels short of this enemy, within its hit box, so unchanged hit
    // points show that the wall is handled first and ends the shot.
    Place(1, 124, 45);    // an enemy beyond the wall is not reached
    Fly(0, 120, 45, 0);   // lands in column 60

    UpdateBullets();

    EXPECT_EQ(gWorld.BulletTable[0].age, 0);
    EXPECT_EQ(sound.effects, std::vector<int>{7});
    // A cell counts only if both its code and its colour are 0.
    int cleared = 0;
    for (int row = 40; row <= 59; ++row)
        cleared += gMap.TileCodeMap[row * kMapWidth + 60] == 0 &&
                   gMap.ForegroundLayer[row * kMapWidth + 60] == 0;
    for (int column = 61; column <= 70; ++column)
        cleared += gMap.TileCodeMap[59 * kMapWidth + column] == 0 &&
                   gMap.ForegroundLayer[59 * kMapWidth + column] == 0;
    EXPECT_EQ(cleared, 30);
    EXPECT_EQ(gMap.TileCodeMap[58 * kMapWidth + 71], 12);
    EXPECT_EQ(gMap.ForegroundLayer[58 * kMapWidth + 71], 9);
    EXPECT_EQ(gMap.TileCodeMap[39 * kMapWidth + 59], 12);
    EXPECT_EQ(gMap.TileCodeMap[58 * kMapWidth + 62], 13);
    EXPECT_EQ(gWorld.EntityTable[1].hitPoints, 2);
}

TEST_F(BulletWorld, WallFillStepsAlongTheRowMajorIndex)
{
    // Column 1999 of row 10 and column 0 of row 11 are neighbours by index.
    SetCell(1999, 10, 12);
    SetCell(0, 11, 12);
    SetCell(1, 11, 12);
    SetCell(2, 12, 12);  // diagonal to (1, 11): stays
    // Index 21999 is followed by 22000, the first cell of the next row, so the fill runs on from
    // the right edge of the map to the left one.
    DestroyWall(10 * kMapWidth + 1999);
    EXPECT_EQ(gMap.TileCodeMap[10 * kMapWidth + 1999], 0);
    EXPECT_EQ(gMap.TileCodeMap[11 * kMapWidth + 0], 0);
    EXPECT_EQ(gMap.TileCodeMap[11 * kMapWidth + 1], 0);
    EXPECT_EQ(gMap.TileCodeMap[12 * kMapWidth + 2], 12);
}

TEST_F(BulletWorld, WallFillStopsAtTheMapEnds)
{
    // The first cell has no index before it and the last none after it, so the fill must leave out
    // neighbours beyond either end of the arrays.
    SetCell(0, 0, 12);
    SetCell(1999, 119, 12);
    DestroyWall(0);
    DestroyWall(kMapCells - 1);
    EXPECT_EQ(gMap.TileCodeMap[0], 0);
    EXPECT_EQ(gMap.TileCodeMap[kMapCells - 1], 0);
}

TEST_F(BulletWorld, WallFillingTheWholeMapIsCleared)
{
    for (int k = 0; k < kMapCells; ++k) {
        gMap.TileCodeMap[k] = 12;
        gMap.ForegroundLayer[k] = 3;
    }
    // Starts in the middle, at row 60, column 7, so the fill has to spread both up and down to
    // reach all the cells.
    DestroyWall(120 * 1000 + 7);
    int left = 0;
    for (int k = 0; k < kMapCells; ++k)
        left += gMap.TileCodeMap[k] != 0 || gMap.ForegroundLayer[k] != 0;
    EXPECT_EQ(left, 0);
}

TEST_F(BulletWorld, StartCellIsClearedEvenAlone)
{
    SetCell(300, 60, 12);
    DestroyWall(60 * kMapWidth + 300);
    EXPECT_EQ(gMap.TileCodeMap[60 * kMapWidth + 300], 0);
    EXPECT_EQ(gMap.ForegroundLayer[60 * kMapWidth + 300], 0);
}

TEST_F(BulletWorld, AgentBulletHurtsEveryEnemyInItsBoxThenGoes)
{
    Place(1, 108, 50);
    // The bullet is 12 pixels left of this enemy and 2 above it, still in the box. The first hit
    // must not end the search, and each hit plays its own effect.
    Place(2, 120, 52);
    Place(3, 108, 50, 0);  // dying: skipped
    Fly(0, 108, 50, 0);

    UpdateBullets();

    EXPECT_EQ(gWorld.EntityTable[1].hitPoints, 1);
    EXPECT_EQ(gWorld.EntityTable[2].hitPoints, 1);
    EXPECT_EQ(gWorld.EntityTable[3].hitPoints, 0);
    EXPECT_EQ(gWorld.BulletTable[0].age, 0);
    EXPECT_EQ(sound.effects, (std::vector<int>{4, 4}));
}

TEST_F(BulletWorld, HitBoxes)
{
    struct Case {
        int32_t owner;   // 0 the agent's shot at enemy 1, 1 an enemy's shot at the agent
        int32_t dx, dy;  // bullet minus target, after the move
        bool hit;
    };
    // Each limit is tried with the last value that hits and the first that misses. The agent's
    // shots reach 19 pixels sideways and from -14 to 4 in height; enemy shots reach 7 and from -12
    // to 2.
    const Case cases[] = {
        {0, 19, 0, true},  {0, -19, 0, true},  {0, 20, 0, false}, {0, -20, 0, false},
        {0, 0, -14, true}, {0, 0, -15, false}, {0, 0, 4, true},   {0, 0, 5, false},
        {1, 7, 0, true},   {1, -7, 0, true},   {1, 8, 0, false},  {1, -8, 0, false},
        {1, 0, -12, true}, {1, 0, -13, false}, {1, 0, 2, true},   {1, 0, 3, false},
    };
    for (const Case& c : cases) {
        SetUp();
        const int target = c.owner == 0 ? 1 : 0;
        Place(target, 1000, 60, 3);
        Place(c.owner == 0 ? 2 : 1, 3000, 60, 3);  // the shooter, far away
        Fly(0, 1000 + c.dx, 60 + c.dy, c.owner == 0 ? 0 : 1);

        UpdateBullets();

        EXPECT_EQ(gWorld.EntityTable[target].hitPoints, c.hit ? 2 : 3)
            << "owner " << c.owner << " dx " << c.dx << " dy " << c.dy;
        // A bullet that misses flies on, so its slot is freed exactly when the target is hurt.
        EXPECT_EQ(gWorld.BulletTable[0].age == 0, c.hit);
    }
}

TEST_F(BulletWorld, EnemyBulletsNeverHurtEnemies)
{
    Place(0, 3000, 60, 3);
    Place(1, 1000, 60, 3);
    Place(2, 1000, 60, 3);
    // The shot belongs to enemy 2 and overlaps both enemies, its own shooter included. With the
    // agent 2000 pixels away it hits nothing and stays alive.
    Fly(0, 1000, 60, 2);
    UpdateBullets();
    EXPECT_EQ(gWorld.EntityTable[1].hitPoints, 3);
    EXPECT_EQ(gWorld.EntityTable[2].hitPoints, 3);
    EXPECT_NE(gWorld.BulletTable[0].age, 0);
}

TEST_F(BulletWorld, DamageRule)
{
    struct Case {
        int32_t hitPoints, hurtTimer;
        int32_t hitPointsAfter, hurtAfter, alertAfter;
        std::vector<int> effects;
    };
    // A hit that leaves the actor alive takes one point, sets the hurt timer to 5 and the alert
    // timer to 70, and plays effect 4; the killing hit plays effect 5 instead. Actors already at 0
    // or below stay as they are and make no sound.
    const Case cases[] = {
        {2, 0, 1, 5, 70, {4}}, {1, 0, 0, 0, 33, {5}},  // killed: timers left as they are
        {5, 3, 5, 3, 33, {}},  // invulnerable, but the strike is still cancelled
        {0, 0, 0, 0, 33, {}},  {-12, 0, -12, 0, 33, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        Entity& e = Place(4, 500, 60, c.hitPoints);
        e.hurtTimer = c.hurtTimer;
        // The starting values 33 and 9 differ from the results of a hit, so a timer left alone can
        // be told from one that was set.
        e.alertTimer = 33;
        e.attackTimer = 9;

        DamageActor(4);

        EXPECT_EQ(e.hitPoints, c.hitPointsAfter) << c.hitPoints << "/" << c.hurtTimer;
        EXPECT_EQ(e.hurtTimer, c.hurtAfter);
        EXPECT_EQ(e.alertTimer, c.alertAfter);
        EXPECT_EQ(e.attackTimer, 0);
        EXPECT_EQ(sound.effects, c.effects);
    }
}

TEST_F(BulletWorld, StrikeReach)
{
    struct Case {
        int striker;  // 0: the agent strikes enemy 1; 1: enemy 1 strikes the agent
        int32_t dx, dy;
        bool hit;
    };
    // Reach is the same for both strikers and to both sides: up to 27 pixels across and 13 up or
    // down. The case with 27 and 13 together shows that the area is a full rectangle.
    const Case cases[] = {
        {0, -27, 0, true}, {0, 27, 0, true},  {0, 28, 0, false}, {0, -28, 0, false},
        {0, 0, 13, true},  {0, 0, -13, true}, {0, 0, 14, false}, {0, 0, -14, false},
        {1, -27, 0, true}, {1, 27, 13, true}, {1, 28, 0, false}, {1, 0, -14, false},
    };
    for (const Case& c : cases) {
        SetUp();
        Entity& agent = Place(0, 1000, 60, 3);
        agent.facing = 0;  // an enemy at -27 stands behind it
        Place(1, 1000 + c.dx, 60 + c.dy, 3);

        ResolveStrike(c.striker);

        const int target = c.striker == 0 ? 1 : 0;
        EXPECT_EQ(gWorld.EntityTable[target].hitPoints, c.hit ? 2 : 3)
            << "striker " << c.striker << " dx " << c.dx << " dy " << c.dy;
    }
}

TEST_F(BulletWorld, StrikesIgnoreTheDeadAndTheUnhittable)
{
    // Both enemies stand 10 pixels from the agent, well within reach, so only their hit points can
    // keep them from being struck.
    Place(0, 1000, 60, 3);
    Place(1, 1010, 60, 0);   // a type with no hit points starts out dying
    Place(2, 990, 60, -30);  // a corpse
    ResolveStrike(0);
    EXPECT_EQ(gWorld.EntityTable[1].hitPoints, 0);
    EXPECT_EQ(gWorld.EntityTable[2].hitPoints, -30);
    EXPECT_TRUE(sound.effects.empty());

    // The same rule the other way round: an enemy 5 pixels off cannot strike an agent with no hit
    // points left.
    gWorld.EntityTable[0].hitPoints = 0;
    Place(3, 1005, 60, 3);
    ResolveStrike(3);
    EXPECT_EQ(gWorld.EntityTable[0].hitPoints, 0);
}

}  // namespace
