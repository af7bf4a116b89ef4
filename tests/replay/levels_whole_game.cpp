// The whole game from power-on with the built data: the Tutorial, New Game through levels
// 1 to 6, the ending, the credits and the closing picture, and the program's exit with
// status 0, without the agent ever dying.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "covert_run.h"

namespace {

TEST(WholeGame, FromPowerOnToTheEnd)
{
    std::ifstream in(std::string(COVERT_SOURCE_DIR) + "/tests/replay/levels/whole_game.txt");
    ASSERT_TRUE(in.good());
    std::stringstream script;
    script << in.rdbuf();
    const RunResult r = RunCovert({"--frames", "60000", "--data", MakeDataDir(true)}, script.str());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.trace.empty());
    // The program ended by itself (the end marker), well before the frame limit.
    EXPECT_EQ(r.trace.back().Int("RunningFlag"), 0);
    EXPECT_EQ(r.trace.back().Int("CurrentScene"), 15);

    // Scenes in the order they were entered, with the level at that moment.
    std::vector<std::pair<long long, long long>> roads;
    for (const TraceLine& line : r.trace) {
        const std::pair<long long, long long> now{line.Int("CurrentScene"),
                                                  line.Int("LevelNumber")};
        if (roads.empty() || roads.back() != now)
            roads.push_back(now);
        ASSERT_NE(now.first, 5) << "the agent died in pass " << line.Int("FrameCounter");
    }
    // clang-format off
    const std::vector<std::pair<long long, long long>> expected = {
        {0, 0},  {8, 0},  {12, 0}, {16, 0}, {23, 0},   // attract, menu, Tutorial, training won
        {8, 1},  {9, 1},  {16, 1}, {23, 1},            // New Game, level 1
        {17, 2}, {16, 2}, {23, 2}, {18, 3}, {16, 3}, {23, 3}, {19, 4}, {16, 4}, {23, 4},
        {20, 5}, {16, 5}, {23, 5}, {21, 6}, {16, 6}, {23, 6},
        {22, 7}, {14, 7}, {15, 7},                     // ending, credits, closing picture
    };
    // clang-format on
    EXPECT_EQ(roads, expected);
}

}  // namespace
