// The epilogue's citizens (types 16 and 17) keep frames of their own beyond the byte
// range, while every other actor's frame stays a byte.
#include <gtest/gtest.h>

#include "covert_run.h"
#include "level_fixture.h"

namespace {

TEST(EpilogueCitizens, FramesRunPastTheAgentsSets)
{
    const std::string root = MakeDataDir(false);
    LevelBuilder level = LevelBuilder::Flat(100, 20);
    level.Enemy(60, 99).Special(90, 99);
    level.WriteTo(root, 6);
    // Level 5's special (type 15) keeps the byte rule: its frames are 240-255.
    LevelBuilder five = LevelBuilder::Flat(100, 20);
    five.Special(60, 99);
    five.WriteTo(root, 5);

    for (const auto& c : {std::make_pair(6, std::vector<int>{16 * 16 + 15, 17 * 16 + 15}),
                          std::make_pair(5, std::vector<int>{15 * 16})}) {
        const RunResult r = RunCovert(
            {"--warp", std::to_string(c.first), "--frames", "60", "--trace-world", "--data", root});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<int> frames;
        for (const std::string& e : JsonElements(r.trace.back().Raw("entities")))
            if (JsonField(e, "index") > 0)
                frames.push_back(static_cast<int>(JsonField(e, "frame")));
        if (c.first == 6) {
            // 0 hit points: past the dying countdown they hold offset 15 of their own set.
            EXPECT_EQ(frames, c.second);
        } else {
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_GE(frames[0], c.second[0]);
            EXPECT_LE(frames[0], 255);
        }
    }
}

}  // namespace
