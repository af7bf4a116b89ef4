// PollInput: counters, the direction rules, DirectionEdge and the volume keys, fed by a
// button script so the poll runs exactly as in a scripted game.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/device.h"
#include "services/automation.h"
#include "services/input.h"
#include "services/state.h"

namespace {

// Polls once per script pass 0..passes-1.
void PollPasses(const std::string& script, int passes, const std::function<void(int)>& check = nullptr)
{
    std::string error;
    ASSERT_TRUE(ParseScript(script, error)) << error;
    for (int f = 0; f < passes; ++f) {
        FrameCounter = static_cast<uint32_t>(f);
        PollInput();
        if (check)
            check(f);
    }
}

class Input : public ::testing::Test {
protected:
    void SetUp() override { ResetServicesState(); }
};

TEST_F(Input, CountersTellFreshPressFromHeld)
{
    std::vector<int> a;
    PollPasses("0-2 A\n4 A\n", 6, [&](int) { a.push_back(ButtonCounters[0]); });
    EXPECT_EQ(a, (std::vector<int>{1, 2, 2, 0, 1, 0}));
}

TEST_F(Input, DirectionRules)
{
    const struct {
        const char* buttons;
        int code;
    } cases[] = {
        {"", 255},
        {"UP", 0},
        {"UPLEFT", 7},
        {"UP+RIGHT", 1},
        {"UP+RIGHT+DOWN", 1},
        {"DOWN+LEFT+RIGHT", 3},
        {"LEFT+UPRIGHT", 1},
        {"DOWN+LEFT", 5},
        {"UP+LEFT", 7},
        {"RIGHT", 2},
        {"DOWNLEFT+DOWNRIGHT", 3},
    };
    for (const auto& c : cases) {
        ResetServicesState();
        PollPasses(std::string("0 ") + c.buttons + "\n", 1);
        EXPECT_EQ(DirectionCode, c.code) << c.buttons;
    }
}

TEST_F(Input, DirectionEdgeMarksChangesOnly)
{
    std::vector<int> edge;
    PollPasses("2-3 RIGHT\n4 LEFT\n", 7, [&](int) { edge.push_back(DirectionEdge); });
    EXPECT_EQ(edge, (std::vector<int>{2, 2, 1, 2, 1, 0, 2}));
}

TEST_F(Input, VolumeUpSaturatesAndKeepsTheBar)
{
    std::vector<int> volume;
    PollPasses("0-6 VOLUP\n", 7, [&](int) {
        volume.push_back(Volume);
        EXPECT_EQ(VolumeBarCountdown, 20);
    });
    EXPECT_EQ(volume, (std::vector<int>{105, 110, 115, 120, 125, 127, 127}));
    EXPECT_EQ(AnyButton, 0);
    EXPECT_EQ(ButtonCounters[6] + ButtonCounters[7], 0);
}

TEST_F(Input, VolumeDownReachesZeroAndTheBarRunsOut)
{
    PollPasses("0-19 VOLDOWN\n", 40, [&](int f) {
        if (f == 19) {
            EXPECT_EQ(Volume, 0);
        }
        if (f == 20) {
            EXPECT_EQ(VolumeBarCountdown, 19);
        }
        if (f == 39) {
            EXPECT_EQ(VolumeBarCountdown, 0);
        }
    });
}

TEST_F(Input, BothVolumeKeysRaise)
{
    PollPasses("0 VOLUP+VOLDOWN\n", 1);
    EXPECT_EQ(Volume, 105);
}

TEST_F(Input, AnyButtonIsTheLargestCountedCounter)
{
    std::vector<int> any;
    PollPasses("0-3 L\n2 SELECT\n", 5, [&](int) { any.push_back(AnyButton); });
    EXPECT_EQ(any, (std::vector<int>{1, 2, 2, 2, 0}));
}

TEST(ButtonScript, RejectsMalformedLines)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"10 A\nx B\n", "2: bad pass or range 'x'"},
        {"5-3 A\n", "1: bad pass or range '5-3'"},
        {"# fine\n\n7 JUMP\n", "3: unknown button 'JUMP'"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_TRUE(ParseScript("1 a+b  # comment\n2-4 up right\n", error)) << error;
    EXPECT_EQ(ScriptButtons(1), (1u << kA) | (1u << kB));
    EXPECT_EQ(ScriptButtons(3), (1u << kUp) | (1u << kRight));
    EXPECT_EQ(ScriptButtons(5), 0u);
}

}  // namespace
