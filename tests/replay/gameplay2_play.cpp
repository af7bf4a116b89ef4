// A fixture level played from start to end by a button script, and the death road that
// replays a level, through the real program and its trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/covert_run.h"
#include "support/level_fixture.h"

namespace {

std::vector<std::string> Events(const TraceLine& line)
{
    return JsonElements(line.Raw("events"));
}

// The first pass at or after `from` whose events hold `event`, or -1.
int FirstEvent(const std::vector<TraceLine>& trace, const std::string& event, int from = 0)
{
    for (int pass = from; pass < static_cast<int>(trace.size()); ++pass) {
        const auto events = Events(trace[pass]);
        if (std::find(events.begin(), events.end(), event) != events.end())
            return pass;
    }
    return -1;
}

std::vector<TraceLine> Play(const LevelBuilder& level, int number, const std::string& script,
                            int frames)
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

// The training course, left to right: a pit, a low ledge, a box of single-shot rounds, an
// enemy (type 4 on level 0, two hit points) and a destructible wall 80 rows tall, then open
// floor to the right end.
LevelBuilder Course()
{
    LevelBuilder level = LevelBuilder::Flat(100, 20);
    level.Fill(60, 100, 75, 119, LevelBuilder::kBackground, 0);  // the pit
    level.Wall(120, 31, 70, 90, LevelBuilder::kSolid);           // 9 rows of headroom
    level.AmmoAPickup(180, 99);
    level.Enemy(260, 99);
    level.Wall(300, 6, 20, 99, LevelBuilder::kDestructible, 4);
    return level;
}

const char* const kCourseScript =
    "5-45 RIGHT\n"
    "19 A\n"         // jump the pit
    "50 DOWN\n"      // against the ledge: crawl
    "52-85 RIGHT\n"  // under it, through the rounds
    "86 UP\n"        // stand clear of it
    "88-100 RIGHT\n"
    "110 X\n118 X\n126 X\n134 X\n142 X\n150 X\n"  // at the enemy, then the wall beyond
    "160-1000 RIGHT\n";

TEST(CoursePlay, TheCourseIsPlayedFromStartToEnd)
{
    const auto trace = Play(Course(), 0, kCourseScript, 1000);
    ASSERT_EQ(trace.size(), 1000u);

    // The pit: one jump, no fall into it.
    const int jump = FirstEvent(trace, "[\"effect\",2]");
    ASSERT_GT(jump, 0);
    for (int pass = 0; pass < 50; ++pass)
        EXPECT_LE(trace[pass].Agent("y"), 101) << pass;
    EXPECT_GT(trace[50].Agent("x"), 152);  // beyond the pit's far edge (column 76)

    // The ledge stops the standing agent; crawling takes it under.
    EXPECT_LT(trace[50].Agent("x"), 240);
    int crawled = 0;
    for (int pass = 50; pass < 90; ++pass)
        if (trace[pass].Agent("x") > 240 && trace[pass].Agent("x") < 300) {
            EXPECT_EQ(trace[pass].Int("PlayerStance"), 1) << pass;
            EXPECT_EQ(trace[pass].Agent("bodyHeight"), 8);
            ++crawled;
        }
    EXPECT_GT(crawled, 5);

    // The rounds: 8 single shots, and the agent stands armed.
    const int collected = FirstEvent(trace, "[\"effect\",3]");
    ASSERT_GT(collected, 50);
    EXPECT_EQ(trace[collected].Int("AmmoA"), 8);
    EXPECT_EQ(trace[100].Int("PlayerStance"), 2);

    // The enemy dies of two shots; later shots fly past its corpse into the wall.
    const int killed = FirstEvent(trace, "[\"effect\",5]");
    ASSERT_GT(killed, 110);
    EXPECT_EQ(CountEvent(trace, "[\"effect\",4]"), 1);
    EXPECT_EQ(JsonField(TraceEntity(trace[killed + 40], 1), "hitPoints"), -30);
    const int blown = FirstEvent(trace, "[\"effect\",7]");
    ASSERT_GT(blown, killed);
    EXPECT_EQ(CountEvent(trace, "[\"effect\",7]"), 1);

    // Through where the wall stood, to the right end: the level-complete screen.
    const int done = FirstPass(trace, "LevelCompleteFlag", 1);
    ASSERT_GT(done, blown);
    EXPECT_GT(trace[done].Agent("x"), 3960);
    EXPECT_EQ(trace[done + 1].Int("CurrentScene"), 23);
    for (int pass = 0; pass <= done; ++pass)
        EXPECT_EQ(trace[pass].Agent("hitPoints"), 5) << pass;
}

TEST(CoursePlay, WithoutTheJumpTheAgentEndsInThePit)
{
    const auto trace = Play(Course(), 0, "5-200 RIGHT\n", 200);
    EXPECT_EQ(trace.back().Agent("y"), 120);
    EXPECT_LT(trace.back().Agent("x"), 160);
    EXPECT_EQ(FirstPass(trace, "LevelCompleteFlag", 1), -1);
}

// On level 2 the ordinary enemy (type 8) does not shoot: it chases and strikes. The agent
// stands still and is struck down; the death pictures follow and a press replays the level.
TEST(DeathRoad, DeathReplaysTheLevelFromItsFile)
{
    LevelBuilder level = LevelBuilder::Flat(100, 100);
    level.Enemy(60, 99);
    level.AmmoAPickup(140, 99);
    const auto trace = Play(level, 2, "300 A\n380 A\n450-470 RIGHT\n", 480);
    ASSERT_EQ(trace.size(), 480u);

    const int killed = FirstEvent(trace, "[\"effect\",5]");
    ASSERT_GT(killed, 0);
    EXPECT_EQ(CountEvent(trace, "[\"effect\",4]", 0, killed), 4);  // four hurts, then the kill
    EXPECT_EQ(trace[killed].Agent("hitPoints"), 0);

    const int death = FirstPass(trace, "CurrentScene", 5);
    ASSERT_GT(death, killed);
    EXPECT_EQ(trace[death].Agent("hitPoints"), -29);
    EXPECT_EQ(trace[death].Int("LoadedLevel"), 128);
    EXPECT_EQ(trace[death - 1].Agent("hitPoints"), -28);

    int reloaded = -1;
    for (int pass = death; pass < 480 && reloaded < 0; ++pass)
        if (trace[pass].Int("CurrentScene") == 16 && trace[pass].Int("LoadedLevel") == 2)
            reloaded = pass;
    ASSERT_GT(reloaded, death);

    // Everything back as the file has it: agent, enemy, rounds.
    EXPECT_EQ(trace[reloaded].Agent("hitPoints"), 5);
    EXPECT_EQ(trace[reloaded].Agent("x"), trace[0].Agent("x"));
    EXPECT_EQ(trace[reloaded].Int("AmmoA"), 0);
    const std::string enemy = TraceEntity(trace[reloaded], 1);
    EXPECT_EQ(JsonField(enemy, "x"), JsonField(TraceEntity(trace[0], 1), "x"));
    EXPECT_EQ(JsonField(enemy, "hitPoints"), 1);
    EXPECT_EQ(trace[reloaded].Raw("pickups"), trace[0].Raw("pickups"));

    // And it plays again.
    EXPECT_GT(trace[475].Agent("x"), trace[reloaded].Agent("x") + 20);
    EXPECT_GT(trace[475].Agent("hitPoints"), 0);
}

}  // namespace
