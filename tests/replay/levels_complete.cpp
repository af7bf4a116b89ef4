// The seven built levels can be finished: each button script in tests/replay/levels/
// replays, from `--warp N`, to the level-complete scene with the agent alive, reading
// every message point of the level on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "support/covert_run.h"

namespace {

struct LevelCase {
    int level;
    int messages;  // message points the level holds, all read before the end
};

class LevelComplete : public ::testing::TestWithParam<LevelCase> {};

std::string ReadScript(int level)
{
    const std::string path = std::string(COVERT_SOURCE_DIR) + "/tests/replay/levels/level" +
                             std::to_string(level) + ".txt";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "missing " << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last pass named in a script: the run needs a little longer than that.
int LastPass(const std::string& script)
{
    std::istringstream lines(script);
    int last = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string range;
        words >> range;
        const size_t dash = range.find('-');
        last =
            std::max(last, std::stoi(dash == std::string::npos ? range : range.substr(dash + 1)));
    }
    return last;
}

TEST_P(LevelComplete, ScriptFinishesTheLevelAlive)
{
    const LevelCase c = GetParam();
    const std::string script = ReadScript(c.level);
    ASSERT_FALSE(script.empty());
    const int frames = LastPass(script) + 60;
    const RunResult run = RunCovert({"--warp", std::to_string(c.level), "--frames",
                                     std::to_string(frames), "--data", MakeDataDir(true)},
                                    script);
    ASSERT_EQ(run.status, 0) << run.err;

    const int done = FirstPass(run.trace, "CurrentScene", 23);
    // A script stops matching when the level or the rules of play change; then find new
    // ones with tools/levels/make_scripts.sh <build dir>.
    ASSERT_GE(done, 0) << "level " << c.level << " was not completed in " << frames << " passes";
    for (int pass = 0; pass < done; ++pass) {
        const TraceLine& line = run.trace[pass];
        ASSERT_EQ(line.Int("CurrentScene"), 16) << "pass " << pass;
        ASSERT_EQ(line.Int("LevelNumber"), c.level) << "pass " << pass;
        ASSERT_GT(line.Agent("hitPoints"), 0) << "the agent was hit down at pass " << pass;
    }
    EXPECT_GT(run.trace[done].Agent("hitPoints"), 0);
    EXPECT_EQ(run.trace[done - 1].Int("MessageTriggerCount"), c.messages);
    EXPECT_EQ(run.trace[done - 1].Int("MessageIndex"), c.messages)
        << "not every message point was read";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelComplete,
                         ::testing::Values(LevelCase{0, 6}, LevelCase{1, 4}, LevelCase{2, 3},
                                           LevelCase{3, 4}, LevelCase{4, 1}, LevelCase{5, 2},
                                           LevelCase{6, 0}),
                         [](const ::testing::TestParamInfo<LevelCase>& param) {
                             return "Level" + std::to_string(param.param.level);
                         });

}  // namespace
