// Level loading: unpacking, the spawn scan, capacities, resets and unplayable files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/headless_device.h"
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

#include "null_device.h"

namespace {

// The headless device, noting every music track that is asked for.
class MusicRecorder final : public NullDevice {
public:
    // File names without their folder, in the order they were asked for.
    std::vector<std::string> tracks;

    // Keeps what follows the last slash, so a path ending in "/11.ogg" is noted as "11.ogg". A
    // path without a slash is noted whole, because npos + 1 wraps to 0. The request then goes on
    // to the headless device, so the caller gets its usual result.
    int LoadMusic(const std::string& path) override
    {
        tracks.push_back(path.substr(path.rfind('/') + 1));
        return HeadlessDevice()->LoadMusic(path);
    }
};

class LevelLoader : public ::testing::Test {
protected:
    // Each test gets its own data directory, and the loader finds it through gDataRoot rather than
    // through an argument.
    void SetUp() override
    {
        ResetProgramState();
        dir = NewFixtureDataDir();
        ASSERT_FALSE(dir.empty());
        gDataRoot = dir;
    }
    // gDataRoot is global, so it is cleared here to keep later tests in the same process from
    // looking in this fixture's directory.
    void TearDown() override { gDataRoot.clear(); }

    // Writes `level` as level file `number` and loads it.
    void Load(const LevelBuilder& level, int number)
    {
        // A failed assertion leaves only this helper, not the test that called it; the caller's
        // expectations still run, against a world that was not loaded.
        ASSERT_FALSE(level.WriteTo(dir, number).empty());
        // LoadLevel takes no argument and picks its file by this number, so it must be set before
        // the call.
        gScene.LevelNumber = static_cast<uint8_t>(number);
        LoadLevel();
    }

    // Root of the fixture's data; level files lie below it as data/level<number>.dat.
    std::string dir;
};

TEST_F(LevelLoader, AgentStartsAtTheLastCodeZeroInScanOrder)
{
    // The first four numbers are map cells, x and y are the expected position. A column is two
    // canvas pixels wide and a row counts as one, so cell (900, 20) gives x 1800 and y 20.
    struct Case {
        int c1, r1, c2, r2;
        int32_t x, y;
    } cases[] = {
        {10, 50, 900, 20, 1800, 20},  // right-most column wins
        {900, 20, 10, 50, 1800, 20},  // whatever the order of writing
        {40, 30, 40, 90, 80, 90},     // same column: bottom-most wins
    };
    for (const Case& c : cases) {
        // Starts from an empty builder because Flat() brings an agent start of its own, which
        // would join the contest.
        LevelBuilder level;
        level.Agent(c.c1, c.r1).Agent(c.c2, c.r2);
        Load(level, 0);
        const Entity& agent = gWorld.EntityTable[0];
        EXPECT_EQ(agent.active, 1);
        EXPECT_EQ(agent.x, c.x);
        EXPECT_EQ(agent.y, c.y);
        // fixedX and fixedY hold the position in 16.16 fixed point and must agree with the integer
        // copies. The right-most column, 1999, gives 3998 * 65536, which still fits in 32 bits.
        EXPECT_EQ(agent.fixedX, c.x * 65536);
        EXPECT_EQ(agent.fixedY, c.y * 65536);
        EXPECT_EQ(agent.hitPoints, 5);
        EXPECT_EQ(agent.bodyHeight, 14);
        EXPECT_EQ(agent.spriteBase, 0);
        EXPECT_EQ(agent.type, 0);
        EXPECT_EQ(agent.frame, 0);
        EXPECT_EQ(agent.facing, 0);
        EXPECT_EQ(agent.velX, 0);
        EXPECT_EQ(gSurvivors.LoadedLevel, 0);
    }
}

TEST_F(LevelLoader, MessagePointsAreListedInAscendingX)
{
    LevelBuilder level = LevelBuilder::Flat();
    // Written out of order on purpose: columns 300, 100, 700 and 700 must come out as x 200, 600,
    // 1400 and 1400. The two points in column 700 differ only in their row and both keep an entry;
    // equal x values are not merged.
    level.Message(300, 50).Message(100, 60).Message(700, 10).Message(700, 80);
    Load(level, 0);
    EXPECT_EQ(gWorld.MessageTriggerCount, 4);
    EXPECT_EQ(gWorld.MessageTriggerX[0], 200);
    EXPECT_EQ(gWorld.MessageTriggerX[1], 600);
    EXPECT_EQ(gWorld.MessageTriggerX[2], 1400);
    EXPECT_EQ(gWorld.MessageTriggerX[3], 1400);
    EXPECT_EQ(gWorld.MessageIndex, 0);
}

TEST_F(LevelLoader, UnpacksHighNibbleFirstAndClearsObjectCodes)
{
    LevelBuilder level = LevelBuilder::Flat();
    // Every code on row 10, columns 100..115; neighbours in one byte differ.
    for (int code = 0; code < 16; ++code)
        level.Code(100 + code, 10, static_cast<uint8_t>(code));
    // Cells 0 and 1 share the first byte, which is 0x3C with the high nibble first; swapped
    // nibbles would give 12 and 3. Cell (1999, 119) is the low nibble of the layer's last byte.
    level.Foreground(0, 0, 3).Foreground(1, 0, 12).Foreground(1999, 119, 9);
    // Columns 798 and 799 share the last byte of a near row, 800 cells wide. The two far cells are
    // the ends of the bottom row, 200 cells wide, so a wrong row width would show here.
    level.Near(798, 5, 4).Near(799, 5, 11).Far(0, 119, 6).Far(199, 119, 13);
    Load(level, 0);

    // Codes 0 to 10 are object markers and are wiped to 0 once scanned; 11 to 15 are terrain and
    // must survive. Without the wipe, markers would stay in the map as tile codes.
    for (int code = 0; code < 16; ++code)
        EXPECT_EQ(gMap.TileCodeMap[10 * 2000 + 100 + code], code <= 10 ? 0 : code) << code;
    EXPECT_EQ(gMap.ForegroundLayer[0], 3);
    EXPECT_EQ(gMap.ForegroundLayer[1], 12);
    EXPECT_EQ(gMap.ForegroundLayer[kMapCells - 1], 9);
    EXPECT_EQ(gMap.NearLayer[5 * 800 + 798], 4);
    EXPECT_EQ(gMap.NearLayer[5 * 800 + 799], 11);
    // This cell was not written by the test and keeps the builder's fill of 10, so the
    // neighbouring byte has not leaked into it.
    EXPECT_EQ(gMap.NearLayer[5 * 800 + 797], 10);
    EXPECT_EQ(gMap.FarLayer[119 * 200], 6);
    EXPECT_EQ(gMap.FarLayer[119 * 200 + 199], 13);
    EXPECT_EQ(gMap.TileCodeMap[110 * 2000 + 5], 15);  // the floor
    // Codes 0..5 place their objects; 6..10 place nothing.
    EXPECT_EQ(gWorld.EntityTable[0].x, 200);  // the code-0 cell is the last agent start
    EXPECT_EQ(gWorld.EntityTable[0].y, 10);
    // On level 0 the two enemy types are 2 * 0 + 4 and 2 * 0 + 5. The scan meets their codes in
    // columns to the right of 100, in this order.
    EXPECT_EQ(gWorld.EntityTable[1].type, 4);
    EXPECT_EQ(gWorld.EntityTable[2].type, 5);
    EXPECT_EQ(gWorld.EntityTable[3].active, 0);
    EXPECT_EQ(gWorld.MessageTriggerCount, 1);
    EXPECT_EQ(gWorld.PickupTable[0].kind, 1);  // code 2
    EXPECT_EQ(gWorld.PickupTable[1].kind, 2);  // code 5
    EXPECT_EQ(gWorld.PickupTable[2].kind, 0);
}

TEST_F(LevelLoader, EnemiesAndPickupsAreNumberedInScanOrder)
{
    // The calls run against the scan order, so entries numbered in the order of writing would
    // fail.
    LevelBuilder level = LevelBuilder::Flat();
    level.Special(50, 80).Enemy(40, 90).Enemy(40, 60);
    level.AmmoBPickup(70, 30).AmmoAPickup(60, 99).AmmoAPickup(60, 40);
    Load(level, 1);  // level 1: types 6 and 7

    // Entry 0 belongs to the agent, so enemies start at 1. Column 40 comes before column 50, and
    // within column 40 row 60 comes before row 90; the special enemy, written first, therefore
    // ends up last.
    struct Want {
        int entry;
        int32_t x, y, type, hitPoints;
    } wants[] = {{1, 80, 60, 6, 1}, {2, 80, 90, 6, 1}, {3, 100, 80, 7, 50}};
    for (const Want& w : wants) {
        const Entity& e = gWorld.EntityTable[w.entry];
        EXPECT_EQ(e.active, 1) << w.entry;
        EXPECT_EQ(e.x, w.x) << w.entry;
        EXPECT_EQ(e.y, w.y) << w.entry;
        EXPECT_EQ(e.fixedX, w.x * 65536) << w.entry;
        EXPECT_EQ(e.fixedY, w.y * 65536) << w.entry;
        EXPECT_EQ(e.type, w.type) << w.entry;
        // Each type owns a run of sixteen sprites: type 6 starts at 96 and type 7 at 112.
        EXPECT_EQ(e.spriteBase, 16 * w.type) << w.entry;
        EXPECT_EQ(e.hitPoints, w.hitPoints) << w.entry;
        EXPECT_EQ(e.bodyHeight, 14) << w.entry;
        EXPECT_EQ(e.alertTimer, 0) << w.entry;
    }
    EXPECT_EQ(gWorld.EntityTable[4].active, 0);

    // Pickups are numbered from slot 0 in a table of their own. Kind plays no part in the order:
    // column 60 gives slots 0 and 1 from the top, then column 70 gives slot 2.
    struct WantPickup {
        int slot;
        int32_t kind, x, y;
    } pickups[] = {{0, 1, 120, 40}, {1, 1, 120, 99}, {2, 2, 140, 30}};
    for (const WantPickup& w : pickups) {
        const Pickup& p = gWorld.PickupTable[w.slot];
        EXPECT_EQ(p.kind, w.kind) << w.slot;
        EXPECT_EQ(p.x, w.x) << w.slot;
        EXPECT_EQ(p.y, w.y) << w.slot;
        EXPECT_EQ(p.collectTimer, 0) << w.slot;
    }
    // Kind 0 marks an empty slot.
    EXPECT_EQ(gWorld.PickupTable[3].kind, 0);
}

TEST_F(LevelLoader, MarkersAtWordAndRowEdgesAreFoundInColumnOrder)
{
    // The loader looks at four and eight cells at a time: markers on either side of those
    // edges, in the first and last columns and rows, each become an enemy, column by
    // column and each column from the top.
    LevelBuilder level = LevelBuilder::Flat();
    // Columns 3 and 4 lie on either side of a four-cell edge, 7 and 8 on either side of an
    // eight-cell one. 1992 is 8 * 249, the start of the last group of eight, and 1999 is its end.
    const int columns[] = {0, 1, 3, 4, 7, 8, 1992, 1999};
    // The bottom marker is written before the top one, so the order found below can only come from
    // the scan.
    for (int column : columns)
        level.Enemy(column, 99).Enemy(column, 0);
    Load(level, 1);
    // Eight columns with two markers each fill entries 1 to 16, after the agent's entry 0.
    int entry = 1;
    for (int column : columns)
        for (int row : {0, 99}) {
            EXPECT_EQ(gWorld.EntityTable[entry].active, 1) << column << "," << row;
            EXPECT_EQ(gWorld.EntityTable[entry].x, 2 * column) << entry;
            EXPECT_EQ(gWorld.EntityTable[entry].y, row) << entry;
            EXPECT_EQ(gMap.TileCodeMap[row * kMapWidth + column], 0) << column << "," << row;
            ++entry;
        }
    // The entry counter now stands at 17; an active entry here would mean that a marker was
    // counted twice.
    EXPECT_EQ(gWorld.EntityTable[entry].active, 0);
}

TEST_F(LevelLoader, EnemyTypesFollowTheLevel)
{
    // Types come in pairs per level: level 0 uses 4 and 5, level 6 uses 16 and 17. The music track
    // is the level number plus 9, so it runs from 9 to 15.
    for (int number = 0; number <= 6; ++number) {
        LevelBuilder level = LevelBuilder::Flat();
        level.Enemy(100, 50).Special(101, 50);
        Load(level, number);
        EXPECT_EQ(gWorld.EntityTable[1].type, 2 * number + 4);
        EXPECT_EQ(gWorld.EntityTable[2].type, 2 * number + 5);
        EXPECT_EQ(gWorld.EntityTable[2].hitPoints, HitPointsByType[2 * number + 5]);
        EXPECT_EQ(gSound.CurrentMusic, number + 9);
    }
}

TEST_F(LevelLoader, MusicSwitchesOnlyWhenTheTrackDiffers)
{
    // `playing` is the track number before the load, and `asked` the files the loader should
    // request; an empty list means that the device must not be called for music at all. Level 2
    // wants track 2 + 9 = 11.
    struct Case {
        uint8_t playing;
        int level;
        std::vector<std::string> asked;
    } cases[] = {
        {7, 2, {"11.ogg"}},  // a special enemy's music before the death
        {11, 2, {}},         // the level's own track carries on
        {128, 0, {"9.ogg"}},
        {9, 0, {}},
    };
    // Both files are written once here, because the cases call LoadLevel directly instead of the
    // Load helper.
    ASSERT_FALSE(LevelBuilder::Flat().WriteTo(dir, 0).empty());
    ASSERT_FALSE(LevelBuilder::Flat().WriteTo(dir, 2).empty());
    for (const Case& c : cases) {
        // A fresh recorder for each case, so that requests from the case before do not count.
        MusicRecorder recorder;
        SetDevice(&recorder);
        gSound.CurrentMusic = c.playing;
        gScene.LevelNumber = static_cast<uint8_t>(c.level);
        LoadLevel();
        // The recorder dies at the end of this loop pass, so the global device pointer must be
        // taken off it first.
        SetDevice(nullptr);
        EXPECT_EQ(recorder.tracks, c.asked) << int(c.playing) << " on level " << c.level;
        EXPECT_EQ(gSound.CurrentMusic, c.level + 9);
    }
}

TEST_F(LevelLoader, MarkersBeyondTheTablesAreIgnored)
{
    // Seventy enemies, forty pickups and twenty messages go against room for 63, 32 and 16. Each
    // kind stands in one row, so the scan meets its markers from left to right and the surplus is
    // at the right end.
    LevelBuilder level = LevelBuilder::Flat();
    for (int i = 0; i < 70; ++i)
        level.Enemy(100 + i, 50);
    for (int i = 0; i < 40; ++i)
        level.AmmoAPickup(300 + i, 50);
    for (int i = 0; i < 20; ++i)
        level.Message(500 + i, 50);
    Load(level, 0);

    // Columns 100 to 162 fill entries 1 to 63; the last of them has x 2 * 162 = 324. The remaining
    // seven enemies are dropped.
    for (int entry = 1; entry < 64; ++entry) {
        EXPECT_EQ(gWorld.EntityTable[entry].active, 1);
        EXPECT_EQ(gWorld.EntityTable[entry].x, 2 * (100 + entry - 1));
    }
    EXPECT_EQ(gWorld.EntityTable[0].x, 40);  // the agent is not overwritten
    for (int slot = 0; slot < 32; ++slot)
        EXPECT_EQ(gWorld.PickupTable[slot].x, 2 * (300 + slot));
    // Sixteen of the twenty points fit, and the last one kept is column 500 + 15.
    EXPECT_EQ(gWorld.MessageTriggerCount, 16);
    EXPECT_EQ(gWorld.MessageTriggerX[15], 2 * 515);
    // Every marker cell is still cleared.
    EXPECT_EQ(gMap.TileCodeMap[50 * 2000 + 169], 0);
    // Columns 339 and 519, like 169 above, hold the last marker of their kind, well past the point
    // where the table was full.
    EXPECT_EQ(gMap.TileCodeMap[50 * 2000 + 339], 0);
    EXPECT_EQ(gMap.TileCodeMap[50 * 2000 + 519], 0);
}

TEST_F(LevelLoader, ShortFileReadsAsCellsOf15)
{
    LevelBuilder level;
    level.Foreground(5, 0, 2).Agent(50, 0);  // the agent start lies in the part read
    const std::string path = level.WriteTo(dir, 3);
    // The foreground layer takes 2000 * 120 / 2 = 120000 bytes. The 50 bytes after it hold 100
    // tile codes, row 0 up to column 99, so the agent start in column 50 is still read.
    ASSERT_TRUE(level.Write(path, 120000 + 50));
    gScene.LevelNumber = 3;
    LoadLevel();

    EXPECT_EQ(gMap.ForegroundLayer[5], 2);
    // Lies inside the part read, so it keeps the 0 stored in the file rather than the 15 used past
    // the end.
    EXPECT_EQ(gMap.ForegroundLayer[6], 0);
    EXPECT_EQ(gWorld.EntityTable[0].x, 100);
    EXPECT_EQ(gWorld.EntityTable[0].y, 0);
    EXPECT_EQ(gMap.TileCodeMap[99], 0);    // read from the file (code 6, cleared)
    EXPECT_EQ(gMap.TileCodeMap[100], 15);  // past the end
    EXPECT_EQ(gMap.TileCodeMap[kMapCells - 1], 15);
    // The near and far layers lie wholly past the end of the cut file, so both are 15 throughout.
    EXPECT_EQ(gMap.NearLayer[0], 15);
    EXPECT_EQ(gMap.FarLayer[kFarWidth * kMapHeight - 1], 15);
    // A short file is no failure: as long as an agent start was found, the level counts as loaded.
    EXPECT_EQ(gSurvivors.LoadedLevel, 3);
}

TEST_F(LevelLoader, LongFileIsReadOnlyUpToItsFirst300000Bytes)
{
    LevelBuilder level = LevelBuilder::Flat();
    // The last cell of the far layer, which a read running past the level's own bytes would be
    // most likely to disturb.
    level.Far(199, 119, 5);
    const std::string path = level.WriteTo(dir, 0);
    ASSERT_TRUE(level.Write(path, kLevelFileBytes + 4000, 0x00));
    gScene.LevelNumber = 0;
    LoadLevel();
    EXPECT_EQ(gMap.FarLayer[119 * 200 + 199], 5);
    EXPECT_EQ(gWorld.EntityTable[0].x, 40);
    EXPECT_EQ(gSurvivors.LoadedLevel, 0);
}

TEST_F(LevelLoader, LoadingResetsThePlayState)
{
    LevelBuilder level = LevelBuilder::Flat();
    level.AmmoAPickup(60, 99);
    level.WriteTo(dir, 2);
    gScene.LevelNumber = 2;
    // Each field is first given a value other than the one expected after the load, so a field the
    // loader forgets fails its check.
    gWorld.LevelCompleteFlag = 1;
    gWorld.AmmoA = 40;
    gWorld.AmmoB = 7;
    gWorld.CameraX = 900;
    gWorld.CameraTarget = 1000;
    gWorld.MessageIndex = 3;
    gWorld.MessageTriggerCount = 5;
    gWorld.GameplaySubState = 1;
    gWorld.PlayerStance = 3;
    for (Bullet& b : gWorld.BulletTable)
        b.age = 5;
    for (Pickup& p : gWorld.PickupTable) {
        p.kind = 2;
        p.collectTimer = 4;
    }
    // All entries are made active, including those that this level has no enemy for; the loader
    // must empty them and not just overwrite the ones it fills.
    for (Entity& e : gWorld.EntityTable)
        e.active = 1, e.velX = 99, e.hurtTimer = 3;
    gSurvivors.FlashImage = 13;
    gSurvivors.FlashCountdown = 4;
    gSurvivors.MessagePhase = 2;
    gSurvivors.MessageCounter = 77;
    gSurvivors.ResumeMusic = 7;

    LoadLevel();

    EXPECT_EQ(gWorld.LevelCompleteFlag, 0);
    EXPECT_EQ(gWorld.AmmoA, 0);
    EXPECT_EQ(gWorld.AmmoB, 0);
    EXPECT_EQ(gWorld.CameraX, 0);
    EXPECT_EQ(gWorld.CameraTarget, 0);
    EXPECT_EQ(gWorld.MessageIndex, 0);
    EXPECT_EQ(gWorld.MessageTriggerCount, 0);
    EXPECT_EQ(gWorld.GameplaySubState, 0);
    EXPECT_EQ(gWorld.PlayerStance, 0);
    EXPECT_EQ(gSurvivors.LoadedLevel, 2);
    for (const Bullet& b : gWorld.BulletTable)
        EXPECT_EQ(b.age, 0);
    // The level's one pickup takes slot 0 and turns the stale kind 2 into 1; the other 31 slots
    // must be emptied.
    EXPECT_EQ(gWorld.PickupTable[0].kind, 1);
    EXPECT_EQ(gWorld.PickupTable[0].collectTimer, 0);
    for (int slot = 1; slot < 32; ++slot)
        EXPECT_EQ(gWorld.PickupTable[slot].kind, 0);
    EXPECT_EQ(gWorld.EntityTable[0].velX, 0);
    EXPECT_EQ(gWorld.EntityTable[0].hurtTimer, 0);
    for (int entry = 1; entry < 64; ++entry)
        EXPECT_EQ(gWorld.EntityTable[entry].active, 0);
    // Set again whenever their sub-state is entered, so loading leaves them.
    EXPECT_EQ(gSurvivors.FlashImage, 13);
    EXPECT_EQ(gSurvivors.FlashCountdown, 4);
    EXPECT_EQ(gSurvivors.MessagePhase, 2);
    EXPECT_EQ(gSurvivors.MessageCounter, 77);
    EXPECT_EQ(gSurvivors.ResumeMusic, 7);
}

TEST_F(LevelLoader, ReloadRestoresWallsEnemiesAndPickups)
{
    LevelBuilder level = LevelBuilder::Flat();
    // A destructible wall three columns wide, 200 to 202, over rows 80 to 99, with foreground 4.
    // Its tile code is 12, as checked after the reload.
    level.Wall(200, 3, 80, 99, LevelBuilder::kDestructible, 4);
    level.Enemy(300, 99).AmmoBPickup(150, 99).Message(400, 50);
    Load(level, 0);
    // A copy, not a reference: the table entry itself is spoiled below and compared with this
    // afterwards.
    const Entity firstEnemy = gWorld.EntityTable[1];

    // What a lost attempt leaves behind.
    DestroyWall(90 * 2000 + 201);
    // The wall was hit in column 201, yet column 200 must be gone too. Were it still standing, the
    // check after the reload would prove nothing.
    ASSERT_EQ(gMap.TileCodeMap[90 * 2000 + 200], 0);
    gWorld.EntityTable[1].hitPoints = -30;
    gWorld.EntityTable[1].fixedX += 65536 * 40;
    gWorld.EntityTable[0].x = 1234;
    gWorld.PickupTable[0].kind = 0;
    gWorld.AmmoB = 15;
    gWorld.MessageIndex = 1;
    gWorld.BulletTable[3].age = 8;

    // 128 stands for no level loaded, the state that an unplayable level also leaves behind.
    gSurvivors.LoadedLevel = 128;
    LoadLevel();
    EXPECT_EQ(gMap.TileCodeMap[90 * 2000 + 200], 12);
    EXPECT_EQ(gMap.ForegroundLayer[90 * 2000 + 202], 4);
    // Compares the whole entry byte by byte, so fields this test never names must come back as
    // well.
    EXPECT_EQ(0, std::memcmp(&gWorld.EntityTable[1], &firstEnemy, sizeof firstEnemy));
    EXPECT_EQ(gWorld.EntityTable[0].x, 40);
    EXPECT_EQ(gWorld.PickupTable[0].kind, 2);
    EXPECT_EQ(gWorld.AmmoB, 0);
    EXPECT_EQ(gWorld.MessageIndex, 0);
    EXPECT_EQ(gWorld.BulletTable[3].age, 0);
}

TEST_F(LevelLoader, UnplayableLevelsGoBackToTheMenu)
{
    // What stands under the level's name: nothing, a level without an agent start, a
    // directory, a FIFO that no one writes (it must not hold the game at the open).
    enum class Put { kNothing, kNoAgent, kDirectory, kFifo };
    struct Case {
        Put put;
        // The text between the path and the line end in the message on stderr.
        const char* problem;
    } cases[] = {
        {Put::kNothing, "cannot open level file: No such file or directory"},
        {Put::kNoAgent, "level has no agent start"},
        {Put::kDirectory, "cannot open level file: Is a directory"},
        {Put::kFifo, "cannot open level file: not a regular file"},
    };
    const std::string path = dir + "/data/level4.dat";
    for (const Case& c : cases) {
        // Starts each case from reset state, since the checks below would otherwise see the scene
        // change requested by the case before.
        ResetSceneState();
        ResetWorldState();
        // Clears away what the last case put under this name, be it file or directory. Failures
        // are ignored because there may be nothing there; a leftover directory would make mkfifo
        // fail.
        std::remove(path.c_str());
        rmdir(path.c_str());
        if (c.put == Put::kNoAgent) {
            LevelBuilder level;  // an enemy but no agent start
            level.Floor(100).Enemy(50, 99);
            level.WriteTo(dir, 4);
        } else if (c.put == Put::kDirectory) {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        } else if (c.put == Put::kFifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        }
        gScene.LevelNumber = 4;
        gScene.CurrentScene = 16;
        // Capture has to begin before the load. The whole text is compared, so a second message
        // would fail the test too.
        testing::internal::CaptureStderr();
        LoadLevel();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "covert: " + path + ": " + c.problem + "\n");
        // Scene 8 is the menu; the loader only requests the change and leaves it to the countdown.
        EXPECT_EQ(gScene.NextScene, 8);
        EXPECT_EQ(gScene.TransitionCountdown, 1);
        // Not marked as loaded: the next visit to the gameplay scene tries again.
        EXPECT_EQ(gSurvivors.LoadedLevel, 128);
        EXPECT_EQ(gWorld.EntityTable[0].active, 0);
    }
    // The loop clears up only before a case, so the FIFO of the last one is removed here.
    std::remove(path.c_str());
}

}  // namespace
