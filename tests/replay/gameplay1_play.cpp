// The gameplay scene driven through the real program: fixture levels, button scripts
// and the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/covert_run.h"
#include "support/level_fixture.h"

namespace {

std::string Str(int n)
{
    return std::to_string(n);
}

// The audio calls of one pass, as raw elements like ["music",7].
std::vector<std::string> Events(const TraceLine& line)
{
    return JsonElements(line.Raw("events"));
}

// Compares the element's exact text, so an expected event must be spelled as the trace writes it,
// without a space after the comma: ["music",10] would not match ["music", 10].
bool HasEvent(const TraceLine& line, const std::string& event)
{
    const auto events = Events(line);
    return std::find(events.begin(), events.end(), event) != events.end();
}

// A level whose far and near layers have vertical stripes, so any scroll changes the view.
LevelBuilder StripedLevel(int agentColumn)
{
    LevelBuilder level = LevelBuilder::Flat(100, agentColumn);
    // The near stripes repeat every 7 columns and the far ones every 2, so a small shift of either
    // layer alters the canvas hash that the scrolling test collects.
    for (int c = 0; c < LevelBuilder::kNearWidth; ++c)
        level.FillNear(c, 0, c, 60, c % 7 == 0 ? 3 : 10);
    for (int c = 0; c < LevelBuilder::kFarWidth; ++c)
        level.FillFar(c, 0, c, 119, static_cast<uint8_t>(c % 2 ? 1 : 5));
    for (int c = 0; c < LevelBuilder::kWidth; c += 40)
        level.Fill(c, 90, c + 3, 99, LevelBuilder::kScenery, 14);
    // Scenery stands in columns 0-3, 40-43, 80-83 and so on. A start at column 40 or 200, as two
    // tests below use, falls inside such a block, so the start has to be placed last.
    level.Agent(agentColumn, 99);  // the scenery may have covered the start
    return level;
}

// Recomputes the camera from the previous pass's traced values and compares it with the program's
// own, then counts distinct canvases to show that the scroll reaches the picture.
TEST(GameplayReplay, WalkingRightScrollsTheLevelBehindALaggingCamera)
{
    const std::string data = MakeDataDir(false);
    ASSERT_FALSE(StripedLevel(100).WriteTo(data, 0).empty());
    const RunResult run =
        RunCovert({"--warp", "0", "--data", data, "--frames", "160"}, "10-150 RIGHT\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.trace.size(), 160u);

    // The load frame shows the left end of the level.
    EXPECT_EQ(run.trace[0].Int("LoadedLevel"), 0);
    EXPECT_EQ(run.trace[0].Int("CameraX"), 0);
    // Positions run at two units per column, so the start at column 100 gives x 200.
    EXPECT_EQ(run.trace[0].Agent("x"), 200);

    std::set<std::string> views;
    for (size_t i = 1; i < run.trace.size(); ++i) {
        const TraceLine& before = run.trace[i - 1];
        const TraceLine& now = run.trace[i];
        ASSERT_EQ(now.Int("CurrentScene"), 16) << i;
        // Both passes must be in sub-state 0, because the step from one to the other follows the
        // formula below when neither is frozen.
        if (now.Int("GameplaySubState") != 0 || before.Int("GameplaySubState") != 0)
            continue;  // a flash freezes the camera
        // The camera covers a seventh of the remaining gap per pass, using the target from the
        // pass before. From 0 with a target of 70 it moves to 10. Integer division drops the
        // fraction, so a gap of 6 or less leaves it where it is.
        long long camera =
            before.Int("CameraX") + (before.Int("CameraTarget") - before.Int("CameraX")) / 7;
        // The camera is held between 0 and 3680. The LL suffixes give std::min and std::max two
        // arguments of the same type, without which the call does not compile.
        camera = std::min(3680LL, std::max(0LL, camera));
        EXPECT_EQ(now.Int("CameraX"), camera) << "pass " << i;
        views.insert(now.Raw("canvas"));
    }
    const TraceLine& last = run.trace.back();
    EXPECT_GT(last.Agent("x"), 600);
    EXPECT_GT(last.Int("CameraX"), 400);
    EXPECT_GT(views.size(), 100u);  // a new picture nearly every frame while scrolling
}

// Starts without --warp, so the level is picked through the menu: A straight after START takes the
// first case, and three RIGHT presses before it lead to the level 0 case.
TEST(GameplayReplay, NewGameAndTutorialLoadTheirLevels)
{
    struct Case {
        const char* name;
        std::string script;
        int level;
        int enemies;
    } cases[] = {
        {"New Game", "5 START\n35 A\n", 1, 2},
        {"Tutorial", "5 START\n15 RIGHT\n20 RIGHT\n25 RIGHT\n35 A\n", 0, 1},
    };
    const std::string data = MakeDataDir(false);
    LevelBuilder level0 = StripedLevel(30);
    level0.Enemy(60, 99);
    LevelBuilder level1 = StripedLevel(40);
    level1.Enemy(70, 99).Enemy(80, 99).Message(200, 50);
    ASSERT_FALSE(level0.WriteTo(data, 0).empty());
    ASSERT_FALSE(level1.WriteTo(data, 1).empty());
    for (const Case& c : cases) {
        const RunResult run = RunCovert({"--data", data, "--frames", "140"}, c.script);
        ASSERT_EQ(run.status, 0) << run.err;
        // The pass that enters the scene ends with it; the next one plays.
        const int first = FirstPass(run.trace, "CurrentScene", 16) + 1;
        // A search that ends in -1 makes first 0, which stops the test here before trace[first -
        // 1] is read.
        ASSERT_GE(first, 1) << c.name;
        const TraceLine& entry = run.trace[first];
        EXPECT_EQ(entry.Int("LevelNumber"), c.level) << c.name;
        EXPECT_EQ(entry.Int("LoadedLevel"), c.level) << c.name;
        // Level music follows the level number: 9 for level 0 and 10 for level 1.
        EXPECT_EQ(entry.Int("CurrentMusic"), c.level + 9) << c.name;
        EXPECT_EQ(entry.Agent("active"), 1) << c.name;
        EXPECT_EQ(entry.Int("MessageTriggerCount"), c.level == 1 ? 1 : 0) << c.name;
        // Still playing the level at the end, with a picture that is not blank.
        const TraceLine& last = run.trace.back();
        EXPECT_EQ(last.Int("CurrentScene"), 16) << c.name;
        EXPECT_EQ(last.Int("LoadedLevel"), c.level) << c.name;
        // The reference picture is from the pass that entered the scene, before play has drawn, so
        // an unchanged canvas would mean that gameplay put nothing on screen.
        EXPECT_NE(last.Raw("canvas"), run.trace[first - 1].Raw("canvas")) << c.name;
    }
}

// Runs the same walk on two levels that differ in number alone, so the different outcome comes
// from the level number and not from the layout.
TEST(GameplayReplay, RightEndWinsUnlessTheLevelEndsWithItsBoss)
{
    struct Case {
        int level;
        bool wins;
    } cases[] = {{0, true}, {2, false}};
    for (const Case& c : cases) {
        const std::string data = MakeDataDir(false);
        // Column 1960 is x 3920, which leaves a little over 40 units to walk before the 3960
        // limit, well within 80 frames.
        ASSERT_FALSE(LevelBuilder::Flat(100, 1960).WriteTo(data, c.level).empty());
        const RunResult run =
            RunCovert({"--warp", Str(c.level), "--data", data, "--frames", "80"}, "0-79 RIGHT\n");
        ASSERT_EQ(run.status, 0) << run.err;
        int past = -1;
        for (size_t i = 0; i < run.trace.size(); ++i)
            if (run.trace[i].Agent("x") > 3960) {
                past = static_cast<int>(i);
                break;
            }
        // Requiring more than 0 also keeps the reads of trace[past - 1] below inside the trace.
        ASSERT_GT(past, 0) << "the agent never passed x 3960 on level " << c.level;
        EXPECT_EQ(run.trace[past - 1].Int("LevelCompleteFlag"), 0);
        EXPECT_EQ(run.trace[past - 1].Int("CurrentScene"), 16);
        if (c.wins) {
            // The flag goes up in the very pass that crosses the limit, while the scene is still
            // 16; the change to scene 23 shows one pass later.
            EXPECT_EQ(run.trace[past].Int("LevelCompleteFlag"), 1);
            EXPECT_EQ(run.trace[past].Int("CurrentScene"), 16);
            EXPECT_EQ(run.trace[past + 1].Int("CurrentScene"), 23);
        } else {
            EXPECT_EQ(run.trace.back().Int("CurrentScene"), 16);
            EXPECT_EQ(run.trace.back().Int("LevelCompleteFlag"), 0);
            EXPECT_GT(run.trace.back().Agent("x"), 3960);
        }
    }
}

// A guard behind a low wall shoots the agent, which stands still until it dies.
LevelBuilder ShootingRange()
{
    LevelBuilder level = LevelBuilder::Flat(100, 125);
    level.Enemy(100, 99);                                 // level 1: a guard
    level.Wall(110, 2, 95, 99, LevelBuilder::kSolid, 8);  // keeps it at bay
    level.AmmoBPickup(127, 99);                           // taken at once
    return level;
}

// Needs two runs, since the pass of the death has to be known before the button presses can be
// timed. With the same level and no input before death + 60, the second run repeats the first up
// to that point.
TEST(GameplayReplay, DeathReplaysTheLevelFromItsFile)
{
    const std::string data = MakeDataDir(false);
    ASSERT_FALSE(ShootingRange().WriteTo(data, 1).empty());
    // The list ends with --frames on purpose: both runs append their own frame count as its value.
    const std::vector<std::string> args = {"--warp", "1", "--data", data, "--frames"};

    // First run: find when the death has played out.
    std::vector<std::string> first = args;
    first.push_back("600");
    const RunResult dying = RunCovert(first);
    ASSERT_EQ(dying.status, 0) << dying.err;
    const int death = FirstPass(dying.trace, "CurrentScene", 5);
    ASSERT_GT(death, 0) << "the agent did not die";
    // Hit points keep counting down below zero while the death plays out. The scene changes at
    // -29, one pass after -28, and the loaded level becomes 128, so the next play reads the file
    // again.
    EXPECT_EQ(dying.trace[death].Agent("hitPoints"), -29);
    EXPECT_EQ(dying.trace[death].Int("LoadedLevel"), 128);
    EXPECT_EQ(dying.trace[death - 1].Agent("hitPoints"), -28);
    EXPECT_EQ(dying.trace[death - 1].Int("CurrentScene"), 16);
    EXPECT_EQ(dying.trace[0].Int("AmmoB"), 15);

    // Second run: press through the death pictures back into the level.
    std::vector<std::string> second = args;
    second.push_back(Str(death + 200));
    const RunResult replay =
        RunCovert(second, Str(death + 60) + " Y\n" + Str(death + 140) + " Y\n");
    ASSERT_EQ(replay.status, 0) << replay.err;
    // Keeps one entry per run of equal scenes, so 16, 16, 5, 5 becomes 16, 5. Scene 16 must be
    // able to appear twice, before the death and after it.
    std::vector<long long> scenes;
    for (const TraceLine& line : replay.trace)
        if (scenes.empty() || scenes.back() != line.Int("CurrentScene"))
            scenes.push_back(line.Int("CurrentScene"));
    EXPECT_EQ(scenes, (std::vector<long long>{16, 5, 6, 7, 16}));

    // The search starts at the death so that it skips the first stretch of scene 16. Adding death
    // turns the slice index back into a trace index, and the extra 1 moves from the pass that
    // enters the scene to the one that loads the level.
    const int back =
        FirstPass(std::vector<TraceLine>(replay.trace.begin() + death, replay.trace.end()),
                  "CurrentScene", 16) +
        death + 1;
    const TraceLine& reloaded = replay.trace[back];
    EXPECT_EQ(reloaded.Int("LoadedLevel"), 1);
    EXPECT_EQ(reloaded.Agent("hitPoints"), 5);
    EXPECT_EQ(reloaded.Agent("x"), 250);
    EXPECT_EQ(reloaded.Int("AmmoB"), 15);  // the pickup was back in place
    EXPECT_EQ(reloaded.Int("CameraX"), 0);
    EXPECT_TRUE(HasEvent(reloaded, "[\"music\",10]"));
    EXPECT_TRUE(HasEvent(reloaded, "[\"effect\",3]"));
}

// Follows one message point pass by pass: the opening speech at once, the message at 12, the
// closing speech at 23, and play handed back at 34. Y is held throughout, and these timings hold
// for that case.
TEST(GameplayReplay, MessagePointFreezesPlayFor34FramesWithAButtonHeld)
{
    // Level 4: its special enemy starts dead, so the corpse only switches the music to 7.
    const std::string data = MakeDataDir(false);
    LevelBuilder level = StripedLevel(200);
    level.Special(230, 99).Message(250, 40);
    ASSERT_FALSE(level.WriteTo(data, 4).empty());
    const RunResult run =
        RunCovert({"--warp", "4", "--data", data, "--frames", "120"}, "0-119 Y\n0-119 RIGHT\n");
    ASSERT_EQ(run.status, 0) << run.err;

    int trigger = -1;
    // The message point at column 250 is x 500, so the first pass beyond that is the trigger.
    for (size_t i = 0; i < run.trace.size(); ++i)
        if (run.trace[i].Agent("x") > 500) {
            trigger = static_cast<int>(i);
            break;
        }
    ASSERT_GT(trigger, 0);
    const auto& t = run.trace;
    EXPECT_EQ(t[trigger - 1].Int("GameplaySubState"), 0);
    EXPECT_EQ(t[trigger].Int("GameplaySubState"), 2);
    EXPECT_EQ(t[trigger].Int("ResumeMusic"), 7);
    EXPECT_TRUE(HasEvent(t[trigger], "[\"music\",5]"));
    EXPECT_TRUE(HasEvent(t[trigger], "[\"speech\",6]"));
    EXPECT_EQ(CountEvent(t, "[\"music\",7]", 0, trigger), 1);  // once, when it came into view

    const long long frozenX = t[trigger].Agent("x");
    for (int i = trigger + 1; i <= trigger + 34; ++i) {
        EXPECT_EQ(t[i].Agent("x"), frozenX) << i;
        // In the 34th pass the sub-state is already 0 but the agent has not moved yet, so the
        // position is checked one pass longer than the frozen state.
        EXPECT_EQ(t[i].Int("GameplaySubState"), i < trigger + 34 ? 2 : 0) << i;
    }
    EXPECT_TRUE(HasEvent(t[trigger + 12], "[\"speech\",60]"));  // level 4, message 0
    EXPECT_EQ(t[trigger + 12].Int("CaptionId"), 60);
    EXPECT_TRUE(HasEvent(t[trigger + 23], "[\"speech\",7]"));
    EXPECT_TRUE(HasEvent(t[trigger + 34], "[\"music\",7]"));
    EXPECT_EQ(t[trigger + 34].Int("MessageIndex"), 1);
    EXPECT_GT(t[trigger + 36].Agent("x"), frozenX);  // play goes on
    // The music resumed at trigger + 34 must not be started again by the corpse, which is still on
    // the level.
    EXPECT_EQ(CountEvent(t, "[\"music\",7]", trigger + 35), 0);
}

// Warps to a level that cannot be played, once with no file and once with a file lacking a start,
// and expects a normal exit with the menu showing from the first pass.
TEST(GameplayReplay, UnplayableLevelReturnsToTheMenu)
{
    struct Case {
        bool writeFile;
        const char* error;
    } cases[] = {
        {false, "cannot open level file: No such file or directory\n"},
        {true, "level has no agent start\n"},
    };
    for (const Case& c : cases) {
        const std::string data = MakeDataDir(false);
        // The fixture has no pictures either: each missing store is named once.
        const std::string missingArt = "covert: cannot open '" + data +
                                       "/data/screens.dat': No such file or directory; "
                                       "the pictures stay black\n"
                                       "covert: cannot open '" +
                                       data +
                                       "/data/sprites.dat': No such file or directory; "
                                       "no sprites or text are drawn\n";
        if (c.writeFile) {
            LevelBuilder level;
            // Built from an empty level instead of Flat, which would have placed an agent start.
            level.Floor(100).Enemy(30, 99);
            ASSERT_FALSE(level.WriteTo(data, 3).empty());
        }
        const RunResult run = RunCovert({"--warp", "3", "--data", data, "--frames", "30"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The whole error output is compared, so a message repeated in later frames, or an
        // additional one, fails the test.
        EXPECT_EQ(run.err, missingArt + "covert: " + data + "/data/level3.dat: " + c.error);
        ASSERT_EQ(run.trace.size(), 30u);
        EXPECT_EQ(run.trace[0].Int("CurrentScene"), 8);
        EXPECT_EQ(run.trace[0].Int("LoadedLevel"), 128);
        EXPECT_EQ(run.trace.back().Int("CurrentScene"), 8);
        EXPECT_EQ(run.trace.back().Int("LevelCompleteFlag"), 0);
    }
}

}  // namespace
