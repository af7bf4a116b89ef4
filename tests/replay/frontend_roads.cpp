// Roads out of gameplay through the real program, on small fixture levels: a won level
// through the level-complete screen to the menu, to the next level's picture, or (after
// level 6) through the ending and the credits to the end; the death pictures back into
// the same level; START from gameplay.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "covert_run.h"
#include "level_fixture.h"

namespace {

long long FirstEntry(const RunResult& r, long long scene)
{
    for (const SceneEntered& e : SceneEntries(r))
        if (e.scene == scene)
            return e.pass;
    return -1;
}

std::vector<std::pair<long long, long long>> MusicFrom(const RunResult& r, long long from)
{
    std::vector<std::pair<long long, long long>> out;
    for (const TraceLine& line : r.trace) {
        if (line.Int("FrameCounter") < from)
            continue;
        for (const std::string& e : JsonElements(line.Raw("events"))) {
            std::string compact;
            for (char c : e)
                if (c != ' ')
                    compact += c;
            if (compact.rfind("[\"music\",", 0) == 0)
                out.push_back({line.Int("FrameCounter"), std::stoll(compact.substr(9))});
        }
    }
    return out;
}

std::string Poll(long long pass, const std::string& buttons)
{
    return std::to_string(pass) + " " + buttons + "\n";
}

// A data directory with fixture levels only: a flat floor with the agent start at
// `agentColumn` (near the right end the level is won by walking right).
std::string FixtureData(const std::vector<int>& levels, int agentColumn)
{
    const std::string dir = MakeDataDir(false);
    for (int level : levels)
        EXPECT_NE(LevelBuilder::Flat(100, agentColumn).WriteTo(dir, level), "");
    return dir;
}

TEST(FrontendRoads, WonTrainingLevelReturnsToTheMenuWithLevelOne)
{
    const std::string data = FixtureData({0}, 1975);
    const std::string walk = "0-200 RIGHT\n";
    const RunResult first = RunCovert({"--warp", "0", "--frames", "300", "--data", data}, walk);
    const long long won = FirstEntry(first, 23);
    ASSERT_GT(won, 0) << "the fixture level was not won";

    // A press in the screen's 64th frame does nothing; one in its 65th moves on.
    const std::string script = walk + Poll(won + 63, "A") + Poll(won + 65, "A");
    const RunResult r =
        RunCovert({"--warp", "0", "--frames", std::to_string(won + 100), "--data", data}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace[won].Int("CurrentScene"), 23);
    EXPECT_EQ(r.trace[won + 64].Int("CurrentScene"), 23);
    EXPECT_EQ(r.trace[won + 66].Int("CurrentScene"), 8);
    EXPECT_EQ(r.trace[won + 66].Int("LevelNumber"), 1);
    EXPECT_EQ(r.trace[won + 1].Int("LoadedLevel"), 128);  // read afresh by the next play
    const std::vector<std::pair<long long, long long>> music = {{won, 6}, {won + 66, 1}};
    EXPECT_EQ(MusicFrom(r, won), music);
}

TEST(FrontendRoads, WonMissionLeadsThroughTheNextLevelsPicture)
{
    const std::string data = FixtureData({1, 2}, 1975);
    const std::string walk = "0-200 RIGHT\n";
    const RunResult first = RunCovert({"--warp", "1", "--frames", "300", "--data", data}, walk);
    const long long won = FirstEntry(first, 23);
    ASSERT_GT(won, 0) << "the fixture level was not won";

    const std::string script = walk + Poll(won + 69, "A") + Poll(won + 70 + 69, "A");
    const RunResult r =
        RunCovert({"--warp", "1", "--frames", std::to_string(won + 200), "--data", data}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<SceneEntered> after;
    for (const SceneEntered& e : SceneEntries(r))
        if (e.pass >= won)
            after.push_back(e);
    const std::vector<SceneEntered> expected = {{won, 23}, {won + 70, 17}, {won + 140, 16}};
    EXPECT_EQ(after, expected);
    EXPECT_EQ(r.trace[won + 70].Int("LevelNumber"), 2);
    EXPECT_EQ(r.trace[won + 141].Int("LoadedLevel"), 2);  // the next level is loaded in play
}

TEST(FrontendRoads, WonLastLevelGoesThroughTheEndingAndCreditsToTheEnd)
{
    const std::string data = FixtureData({6}, 1975);
    const std::string walk = "0-200 RIGHT\n";
    const RunResult first = RunCovert({"--warp", "6", "--frames", "300", "--data", data}, walk);
    const long long won = FirstEntry(first, 23);
    ASSERT_GT(won, 0) << "the fixture level was not won";

    // The level-complete screen is passed in its first frame; then a press after 64
    // frames in the ending picture, in the credits and in the closing picture.
    const long long ending = won + 1;
    const std::string script =
        walk + Poll(ending + 69, "A") + Poll(ending + 139, "A") + Poll(ending + 209, "A");
    const RunResult r = RunCovert(
        {"--warp", "6", "--frames", std::to_string(ending + 1000), "--data", data}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<SceneEntered> after;
    for (const SceneEntered& e : SceneEntries(r))
        if (e.pass >= won)
            after.push_back(e);
    const std::vector<SceneEntered> expected = {
        {won, 23}, {ending, 22}, {ending + 70, 14}, {ending + 140, 15}};
    EXPECT_EQ(after, expected);
    EXPECT_EQ(r.trace[ending].Int("LevelNumber"), 7);
    ASSERT_EQ(static_cast<long long>(r.trace.size()), ending + 211);
    EXPECT_EQ(r.trace.back().Int("RunningFlag"), 0);
    const std::vector<std::pair<long long, long long>> music = {
        {won, 6}, {ending, 8}, {ending + 70, 3}, {ending + 140, 7}};
    EXPECT_EQ(MusicFrom(r, won), music);
}

TEST(FrontendRoads, DeathPicturesLeadBackIntoTheSameLevel)
{
    // Enemies crowd the agent, which stands still until it dies.
    const std::string data = MakeDataDir(false);
    LevelBuilder level = LevelBuilder::Flat(100, 20);
    for (int c = 24; c <= 60; c += 4)
        level.Enemy(c, 99);
    ASSERT_NE(level.WriteTo(data, 3), "");
    const RunResult first = RunCovert({"--warp", "3", "--frames", "4000", "--data", data});
    const long long died = FirstEntry(first, 5);
    ASSERT_GT(died, 0) << "the agent did not die on the fixture level";

    const long long replay = died + 51 + 401;  // scene 7 entered
    const std::string script = Poll(replay + 69, "A");
    const RunResult r =
        RunCovert({"--warp", "3", "--frames", std::to_string(replay + 80), "--data", data}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<SceneEntered> after;
    for (const SceneEntered& e : SceneEntries(r))
        if (e.pass >= died)
            after.push_back(e);
    const std::vector<SceneEntered> expected = {
        {died, 5}, {died + 51, 6}, {replay, 7}, {replay + 70, 16}};
    EXPECT_EQ(after, expected);
    EXPECT_EQ(r.trace[replay + 70].Int("LevelNumber"), 3);
    EXPECT_EQ(r.trace[replay + 71].Int("LoadedLevel"), 3);  // read again from its file
    EXPECT_EQ(r.trace[replay + 71].Agent("hitPoints"), 5);
    const std::vector<std::pair<long long, long long>> music = {
        {died, 4}, {replay, 128}, {replay + 70, 9}};
    std::vector<std::pair<long long, long long>> front;
    for (const auto& m : MusicFrom(r, died))
        if (m.first <= replay + 70)
            front.push_back(m);
    EXPECT_EQ(front, music);
}

TEST(FrontendRoads, StartLeavesGameplayForTheMenuAndCaptionsStayUp)
{
    // A message point under the agent's feet starts a captioned clip; START then leads to
    // the menu in the next frame and the caption keeps counting down there.
    const std::string data = MakeDataDir(false);
    LevelBuilder level = LevelBuilder::Flat(100, 20);
    level.Message(24, 99);
    ASSERT_NE(level.WriteTo(data, 0), "");
    const std::string walk = "0-30 RIGHT\n";
    const RunResult first = RunCovert({"--warp", "0", "--frames", "600", "--data", data}, walk);
    long long spoke = -1;
    for (size_t p = 0; p < first.trace.size(); ++p)
        if (first.trace[p].Int("CaptionCountdown") == 511) {  // started at 512, drawn once
            spoke = static_cast<long long>(p);
            break;
        }
    ASSERT_GT(spoke, 0) << "no captioned message on the fixture level";

    const RunResult r =
        RunCovert({"--warp", "0", "--frames", std::to_string(spoke + 40), "--data", data},
                  walk + Poll(spoke + 9, "START"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace[spoke + 10].Int("CurrentScene"), 16);
    EXPECT_EQ(r.trace[spoke + 11].Int("CurrentScene"), 8);
    EXPECT_EQ(r.trace[spoke + 11].Int("CaptionId"), 20);
    EXPECT_EQ(r.trace[spoke + 30].Int("CaptionCountdown"), 511 - 30);
}

}  // namespace
