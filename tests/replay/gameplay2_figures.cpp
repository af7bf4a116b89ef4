// Movement figures and single rules of bullets, sight and strikes, measured from the trace
// of the real program playing small fixture levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/covert_run.h"
#include "support/level_fixture.h"

namespace {

constexpr long long kOne = 65536;

std::vector<std::string> Events(const TraceLine& line)
{
    return JsonElements(line.Raw("events"));
}

// Runs level `number` built from `level` with the button script, for `frames` passes.
std::vector<TraceLine> Play(const LevelBuilder& level, const std::string& script, int frames,
                            int number = 0)
{
    const std::string data = MakeDataDir(false);
    EXPECT_FALSE(level.WriteTo(data, number).empty());
    const RunResult run = RunCovert({"--warp", std::to_string(number), "--data", data, "--frames",
                                     std::to_string(frames), "--trace-world"},
                                    script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(static_cast<int>(run.trace.size()), frames);
    return run.trace;
}

TEST(MovementFigures, WalkingSettlesAtAbout4Point9PixelsAPass)
{
    const auto trace = Play(LevelBuilder::Flat(100, 20), "5-80 RIGHT\n", 80);
    ASSERT_EQ(trace.size(), 80u);
    for (int pass = 40; pass < 80; ++pass) {
        const long long step = trace[pass].Agent("fixedX") - trace[pass - 1].Agent("fixedX");
        // 2 x 160000 per pass, in 16.16 canvas pixels: 4.88 pixels.
        EXPECT_GE(step, 319000) << pass;
        EXPECT_LE(step, 320000) << pass;
    }
    EXPECT_EQ(trace[79].Agent("y"), 101);
}

TEST(MovementFigures, JumpRisesAbout33RowsAndPeaksInTheNinthPhysicsPass)
{
    // Pressed at the poll of pass 20: control jumps in pass 21, physics moves from pass 22.
    const auto trace = Play(LevelBuilder::Flat(100, 20), "20 A\n", 60);
    ASSERT_EQ(trace.size(), 60u);
    ASSERT_EQ(trace[21].Int("JumpCount"), 1);
    const long long ground = trace[21].Agent("fixedY");
    const long long groundRow = trace[21].Agent("y");
    long long top = ground;
    long long topRow = groundRow;
    int peakPhysicsPass = 0;
    int physicsPass = 0;
    for (int pass = 22; pass < 60; ++pass) {
        if (trace[pass - 1].Int("GameplaySubState") != 0)
            continue;  // a flash frame freezes the world
        ++physicsPass;
        if (trace[pass].Agent("fixedY") < top) {
            top = trace[pass].Agent("fixedY");
            peakPhysicsPass = physicsPass;
        }
        topRow = std::min(topRow, trace[pass].Agent("y"));
    }
    EXPECT_EQ(peakPhysicsPass, 9);
    EXPECT_GE(ground - top, 32 * kOne);
    EXPECT_LE(ground - top, 34 * kOne);
    EXPECT_EQ(groundRow - topRow, 33);
}

TEST(MovementFigures, FallingSettlesAt150000)
{
    LevelBuilder sky;  // no floor: the body stops at the bottom of the playable bounds
    sky.Agent(20, 18);
    const auto trace = Play(sky, "", 60);
    long long fastest = 0;
    for (const TraceLine& line : trace)
        fastest = std::max(fastest, line.Agent("velY"));
    EXPECT_GE(fastest, 149500);
    EXPECT_LE(fastest, 150000);
    EXPECT_EQ(trace.back().Agent("fixedY") >> 16, 119);
}

TEST(MovementFigures, SingleRowStepIsClimbed)
{
    LevelBuilder level = LevelBuilder::Flat(100, 20);
    level.Wall(60, LevelBuilder::kWidth - 60, 99, 99);
    const auto trace = Play(level, "5-60 RIGHT\n", 60);
    EXPECT_EQ(trace.back().Agent("y"), 100);
    EXPECT_GT(trace.back().Agent("x"), 200);
    // The climb happens as the body reaches column 60, without a jump.
    EXPECT_EQ(CountEvent(trace, "[\"effect\",2]"), 0);
}

// The agent picks up single-shot rounds where it stands and fires once at pass 10.
LevelBuilder ShootingRange(int agentColumn)
{
    LevelBuilder level = LevelBuilder::Flat(100, agentColumn);
    level.AmmoAPickup(agentColumn, 98);
    return level;
}

TEST(BulletFigures, LShapedWallOfThirtyCellsGoesWholeWithOneSound)
{
    auto withWall = [](bool wall) {
        LevelBuilder level = ShootingRange(20);
        level.Fill(61, 74, 61, 74, LevelBuilder::kDestructible, 4);  // diagonal neighbour
        if (wall) {
            level.Fill(50, 75, 50, 94, LevelBuilder::kDestructible, 4);  // 20 cells down
            level.Fill(51, 75, 60, 75, LevelBuilder::kDestructible, 4);  // 10 along the top
        }
        return level;
    };
    const auto walled = Play(withWall(true), "10 X\n", 50);
    const auto open = Play(withWall(false), "10 X\n", 50);
    ASSERT_EQ(walled.size(), 50u);
    ASSERT_EQ(open.size(), 50u);

    EXPECT_EQ(CountEvent(walled, "[\"effect\",7]"), 1);
    EXPECT_EQ(CountEvent(open, "[\"effect\",7]"), 0);
    EXPECT_NE(walled[10].Raw("canvas"), open[10].Raw("canvas"));  // the wall is in view
    // Once the wall is hit the view matches the level that never had it, diagonal cell and all.
    int hit = -1;
    for (int pass = 0; pass < 50 && hit < 0; ++pass)
        for (const std::string& e : Events(walled[pass]))
            if (e == "[\"effect\",7]")
                hit = pass;
    ASSERT_GT(hit, 10);
    for (int pass = hit + 1; pass < 50; ++pass)
        EXPECT_EQ(walled[pass].Raw("canvas"), open[pass].Raw("canvas")) << pass;
}

TEST(BulletFigures, BulletAt3998IsRemovedWithoutATest)
{
    // 3898 + 20 + 10 x 8 = 3998. The cell a test at 4006 would read (column 2003 of its row,
    // that is column 3 of the next) is a hard wall, whose test would play effect 0.
    LevelBuilder level = ShootingRange(1949);
    level.Wall(0, 6, 0, 119);
    const auto trace = Play(level, "10 X\n", 30);
    int seenAt = -1;
    for (int pass = 0; pass < 30; ++pass)
        for (const std::string& b : JsonElements(trace[pass].Raw("bullets")))
            if (JsonField(b, "x") == 3998)
                seenAt = pass;
    ASSERT_GT(seenAt, 0);
    EXPECT_TRUE(JsonElements(trace[seenAt + 1].Raw("bullets")).empty());
    EXPECT_EQ(CountEvent(trace, "[\"effect\",0]", seenAt + 1), 0);
}

// Sight in pass n uses the enemy's x and facing from the end of pass n - 1 and the agent's x
// from pass n; a sighting leaves alertTimer at 99 at the end of the pass.
struct SightSample {
    bool facesAgent;
    long long distance;
    bool crawling;
    bool seen;
};

std::vector<SightSample> SightSamples(const std::vector<TraceLine>& trace, int enemy)
{
    std::vector<SightSample> out;
    for (size_t pass = 1; pass < trace.size(); ++pass) {
        const std::string before = TraceEntity(trace[pass - 1], enemy);
        const std::string now = TraceEntity(trace[pass], enemy);
        if (before.empty() || now.empty() || JsonField(now, "hitPoints") <= 0)
            continue;
        const long long ex = JsonField(before, "x");
        const long long px = trace[pass].Agent("x");
        const long long facing = JsonField(before, "facing");
        SightSample s;
        s.facesAgent = (px < ex && facing == 1) || (px >= ex && facing == 0);
        s.distance = px > ex ? px - ex : ex - px;
        s.crawling = trace[pass - 1].Int("PlayerStance") == 1;
        s.seen = JsonField(now, "alertTimer") == 99;
        out.push_back(s);
    }
    return out;
}

TEST(SightFigures, EnemyFacingAwayNeverSeesTheAgent)
{
    struct Case {
        int agentColumn;
        bool behind;
    };
    // The enemy at column 172 starts facing right.
    for (const Case c : {Case{162, true}, Case{182, false}}) {
        LevelBuilder level = LevelBuilder::Flat(100, c.agentColumn);
        level.Enemy(172, 99);
        const auto trace = Play(level, "", 120);
        int away = 0;
        for (const SightSample& s : SightSamples(trace, 1)) {
            if (!s.facesAgent) {
                ++away;
                EXPECT_FALSE(s.seen) << "distance " << s.distance;
            }
        }
        if (c.behind)
            EXPECT_GT(away, 40);
        else
            EXPECT_EQ(JsonField(TraceEntity(trace[0], 1), "alertTimer"), 99);  // seen at once
    }
}

TEST(SightFigures, CrawlingAgentAt51PixelsIsUnseen)
{
    // The agent starts out of range (156 pixels), crawls left for 21 passes and rests 51
    // pixels in front of the enemy; later it stands up.
    LevelBuilder level = LevelBuilder::Flat(100, 250);
    level.Enemy(173, 99);
    const auto trace = Play(level, "1 DOWN\n5-25 LEFT\n80 UP\n", 100);
    int at51 = 0;
    bool seenStanding = false;
    for (const SightSample& s : SightSamples(trace, 1)) {
        if (s.crawling && s.facesAgent && s.distance >= 51) {
            EXPECT_FALSE(s.seen) << "distance " << s.distance;
            at51 += s.distance == 51;
        }
        if (!s.crawling && s.facesAgent && s.distance > 51 && s.seen)
            seenStanding = true;
    }
    EXPECT_GE(at51, 20);
    EXPECT_TRUE(seenStanding);
}

TEST(StrikeFigures, UnarmedStrikeReaches27PixelsBehind)
{
    struct Case {
        int walkPasses;   // the agent walks right from x 400 and rests at 404 or 409
        int enemyColumn;  // caged between two pillars that hide the agent from it
        long long distance;
        bool hit;
    };
    const Case cases[] = {{2, 191, 27, true}, {1, 188, 28, false}, {1, 189, 26, true}};
    for (const Case& c : cases) {
        LevelBuilder level = LevelBuilder::Flat(100, 200);
        level.Enemy(c.enemyColumn, 99);
        level.Wall(c.enemyColumn - 3, 1, 40, 99, LevelBuilder::kSolid);
        level.Wall(c.enemyColumn + 2, 1, 40, 99, LevelBuilder::kSolid);
        const std::string script = "5-" + std::to_string(4 + c.walkPasses) + " RIGHT\n30 X\n";
        const auto trace = Play(level, script, 60);
        ASSERT_EQ(trace.size(), 60u);
        // The strike starts in pass 31 and resolves 16 physics passes later.
        EXPECT_EQ(trace[31].Agent("attackTimer"), 16);
        EXPECT_EQ(trace[46].Agent("attackTimer"), 1);
        EXPECT_EQ(trace[47].Agent("attackTimer"), 0);
        const std::string enemy = TraceEntity(trace[47], 1);
        EXPECT_EQ(trace[47].Agent("x") - JsonField(enemy, "x"), c.distance);
        EXPECT_EQ(trace[47].Agent("facing"), 0);  // the enemy is behind the agent
        EXPECT_EQ(JsonField(TraceEntity(trace[46], 1), "hitPoints"), 2);
        EXPECT_EQ(JsonField(enemy, "hitPoints"), c.hit ? 1 : 2) << c.distance;
        EXPECT_EQ(CountEvent(trace, "[\"effect\",4]"), c.hit ? 1 : 0);
    }
}

}  // namespace
