// PollInput: counters, the direction rules, DirectionEdge and the volume keys, fed by a
// button script so the poll runs exactly as in a scripted game.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/device.h"
#include "services/automation.h"
#include "services/input.h"
#include "services/pass_input.h"
#include "services/state.h"

namespace {

// Polls once per script pass 0..passes-1.
void PollPasses(const std::string& script, int passes,
                const std::function<void(int)>& check = nullptr)
{
    std::string error;
    // A failed ASSERT leaves only this function: the calling test goes on with nothing polled and
    // its own expectations then fail too.
    ASSERT_TRUE(ParseScript(script, error)) << error;
    for (int f = 0; f < passes; ++f) {
        // Nothing is reset between passes, so counters, edges and volume build up as they do in a
        // game. The check sees the state just after its pass was polled.
        gLoop.FrameCounter = static_cast<uint32_t>(f);
        PollInput(PollButtons(gLoop.FrameCounter));
        if (check)
            check(f);
    }
}

class Input : public ::testing::Test {
protected:
    // The input state is global, so each test starts from a reset; the volume tests rely on it
    // standing at 100.
    void SetUp() override { ResetServicesState(); }
};

TEST_F(Input, CountersTellFreshPressFromHeld)
{
    std::vector<int> a;
    PollPasses("0-2 A\n4 A\n", 6, [&](int) { a.push_back(gInput.ButtonCounters[0]); });
    // 1 marks the pass of a fresh press and 2 every later pass while held, however long. The
    // release on pass 3 gives 0, so the press on pass 4 counts as fresh again.
    EXPECT_EQ(a, (std::vector<int>{1, 2, 2, 0, 1, 0}));
}

TEST_F(Input, DirectionRules)
{
    // Codes go clockwise in eighths from 0 for up, with 255 for no direction. Diagonal keys count
    // as both of their directions. Where opposites meet, up beats down and right beats left:
    // LEFT+UPRIGHT becomes up and right, 1, and DOWNLEFT+DOWNRIGHT becomes down and right, 3.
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
        EXPECT_EQ(gInput.DirectionCode, c.code) << c.buttons;
    }
}

TEST_F(Input, DirectionEdgeMarksChangesOnly)
{
    std::vector<int> edge;
    PollPasses("2-3 RIGHT\n4 LEFT\n", 7, [&](int) { edge.push_back(gInput.DirectionEdge); });
    // 2 means no change, 1 a new direction and 0 a release. Going from RIGHT straight to LEFT on
    // pass 4 is a new direction, not a release; pass 5 is the release, and pass 6 is unchanged
    // again.
    EXPECT_EQ(edge, (std::vector<int>{2, 2, 1, 2, 1, 0, 2}));
}

TEST_F(Input, VolumeUpSaturatesAndKeepsTheBar)
{
    std::vector<int> volume;
    PollPasses("0-6 VOLUP\n", 7, [&](int) {
        volume.push_back(gInput.Volume);
        EXPECT_EQ(gInput.VolumeBarCountdown, 20);
    });
    // Steps of 5 from 100; the last would make 130 and stops at 127. Each pass with the key down
    // sets the bar's countdown back to 20.
    EXPECT_EQ(volume, (std::vector<int>{105, 110, 115, 120, 125, 127, 127}));
    // Volume keys are kept out of AnyButton, so changing the volume does not look like a button
    // press.
    EXPECT_EQ(gInput.AnyButton, 0);
    EXPECT_EQ(gInput.ButtonCounters[6] + gInput.ButtonCounters[7], 0);
}

TEST_F(Input, VolumeDownReachesZeroAndTheBarRunsOut)
{
    // Twenty passes at 5 each bring 100 down to 0 on pass 19. The bar then loses one per pass from
    // 20, so it reads 19 on pass 20 and 0 on pass 39, the last one polled.
    PollPasses("0-19 VOLDOWN\n", 40, [&](int f) {
        if (f == 19) {
            EXPECT_EQ(gInput.Volume, 0);
        }
        if (f == 20) {
            EXPECT_EQ(gInput.VolumeBarCountdown, 19);
        }
        if (f == 39) {
            EXPECT_EQ(gInput.VolumeBarCountdown, 0);
        }
    });
}

TEST_F(Input, BothVolumeKeysRaise)
{
    PollPasses("0 VOLUP+VOLDOWN\n", 1);
    // Up wins; the two keys do not cancel out.
    EXPECT_EQ(gInput.Volume, 105);
}

TEST_F(Input, AnyButtonIsTheLargestCountedCounter)
{
    std::vector<int> any;
    PollPasses("0-3 L\n2 SELECT\n", 5, [&](int) { any.push_back(gInput.AnyButton); });
    // On pass 2 L stands at 2 and SELECT at 1: the result is the larger, neither their sum nor the
    // fresh press. A new press is therefore hidden while another button is held.
    EXPECT_EQ(any, (std::vector<int>{1, 2, 2, 2, 0}));
}

TEST(ButtonScript, RejectsMalformedLines)
{
    const struct {
        // A std::string with an explicit length can carry a NUL inside the script, which a plain C
        // string would cut short.
        std::string text;
        std::string error;
    } cases[] = {
        {"10 A\nx B\n", "2: bad pass or range 'x'"},
        {"5-3 A\n", "1: bad pass or range '5-3'"},
        {"# fine\n\n7 JUMP\n", "3: unknown button 'JUMP'"},
        // Tokens are quoted: 40 bytes at most, control bytes (a NUL too) as \xHH.
        {"1 " + std::string(100, 'Q') + "\n",
         "1: unknown button '" + std::string(40, 'Q') + "...'"},
        {std::string("1 A\x1b[2J\0!\n", 11), "1: unknown button 'A\\x1b[2J\\x00!'"},
        {"12345678901234567890-1 A\n", "1: bad pass or range '12345678901234567890-1'"},
        {"3 ChannelBusy 2\n", "1: 'ChannelBusy' needs 0 or 1 and nothing after it"},
        {"3 ChannelBusy\n", "1: 'ChannelBusy' needs 0 or 1 and nothing after it"},
        {"3 ChannelBusy 1 A\n", "1: 'ChannelBusy' needs 0 or 1 and nothing after it"},
        {"3 A ChannelBusy 1\n", "1: 'ChannelBusy' cannot share a line with buttons"},
        {"10-20 ChannelBusy 1\n5 A\n20-30 ChannelBusy 0\n",
         "3: ChannelBusy passes overlap those of line 1"},
        {"1 A\n\xEF\xBB\xBF"
         "2 A\n",
         "2: bad pass or range '\\xef\\xbb\\xbf2'"},
        {"\xEF\xBB"
         "1 A\n",
         "1: bad pass or range '\\xef\\xbb1'"},
        {"1 A\n2 JUMP", "2: unknown button 'JUMP'"},
        {"1 A\n2 ChannelBusy", "2: 'ChannelBusy' needs 0 or 1 and nothing after it"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, error)) << c.text;
        // The number in front is the line's place in the text, with blank and comment lines
        // counted. Ranges include both ends, so 10-20 and 20-30 clash on pass 20, and the message
        // names the earlier line. A last line without a newline is checked like the others.
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // Button names may be in lower case, and both '+' and a space join them.
    EXPECT_TRUE(ParseScript("1 a+b  # comment\n2-4 up right\n", error)) << error;
    EXPECT_EQ(ScriptButtons(1), (1u << kA) | (1u << kB));
    EXPECT_EQ(ScriptButtons(3), (1u << kUp) | (1u << kRight));
    EXPECT_EQ(ScriptButtons(5), 0u);
    // A UTF-8 byte-order mark at the start is no part of the script, as in the settings
    // file; anywhere else it is a bad token.
    EXPECT_TRUE(
        ParseScript("\xEF\xBB\xBF"
                    "1 a+b\n2-4 up right",
                    error))
        << error;
    // The same passes are asked again, since a mark that swallowed the first line would show on
    // pass 1.
    EXPECT_EQ(ScriptButtons(1), (1u << kA) | (1u << kB));
    EXPECT_EQ(ScriptButtons(3), (1u << kUp) | (1u << kRight));
    EXPECT_EQ(ScriptButtons(5), 0u);
}

// Overlapping lines are a union at every pass, however the lines are ordered and
// whichever order the passes are asked in; checked against the lines one by one.
TEST(ButtonScript, OverlappingLinesAreAUnionAtEveryPass)
{
    const struct {
        const char* names;
        uint32_t buttons;
    } presses[] = {{"A", 1u << kA},
                   {"B", 1u << kB},
                   {"X", 1u << kX},
                   {"RIGHT", 1u << kRight},
                   {"LEFT+START", 1u << kLeft | 1u << kStart},
                   {"UP", 1u << kUp}};
    // A fixed seed gives the same scripts on every run, so a failure can be repeated. The
    // arithmetic wraps at 32 bits by design.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so they are dropped before
        // the remainder is taken.
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 40; ++round) {
        struct Line {
            uint32_t first, last, buttons;
        };
        std::vector<Line> lines;
        std::string text;
        const int count = 1 + static_cast<int>(next(30));
        for (int i = 0; i < count; ++i) {
            // Odd rounds use ranges of 1 to 5 passes, even rounds up to 80. The latest possible
            // end is 299 + 79 = 378, inside the 400 passes checked below.
            const uint32_t first = next(300), last = first + next(round % 2 ? 5 : 80);
            const auto& press = presses[next(6)];
            text += std::to_string(first) + "-" + std::to_string(last) + " " + press.names + "\n";
            lines.push_back({first, last, press.buttons});
        }
        // This range ends on the largest 32-bit pass, where an end stored as last + 1 would wrap
        // to 0. It is not added to lines, as the sweep stops long before it.
        if (round == 0)
            text += "4294967290-4294967295 A\n";
        std::string error;
        ASSERT_TRUE(ParseScript(text, error)) << error;
        auto expected = [&](uint32_t pass) {
            uint32_t down = 0;
            for (const Line& l : lines)
                if (pass >= l.first && pass <= l.last)
                    down |= l.buttons;
            return down;
        };
        for (uint32_t pass = 0; pass < 400; ++pass)
            ASSERT_EQ(ScriptButtons(pass), expected(pass)) << text << "pass " << pass;
        // Passes now jump back as well as forward, which a lookup that only moves ahead would get
        // wrong.
        for (int k = 0; k < 200; ++k) {
            const uint32_t pass = next(400);
            ASSERT_EQ(ScriptButtons(pass), expected(pass))
                << text << "pass " << pass << " asked out of order";
        }
        if (round == 0) {
            EXPECT_EQ(ScriptButtons(4294967295u), 1u << kA);
            EXPECT_EQ(ScriptButtons(4294967289u), 0u);
        }
    }
}

TEST(ButtonScript, ChannelBusyLinesOverrideTheClipLengthClock)
{
    std::string error;
    // The lines are out of pass order, and B falls inside the busy range: button lines may overlap
    // ChannelBusy lines, though two ChannelBusy lines may not overlap.
    ASSERT_TRUE(ParseScript("20-22 ChannelBusy 1\n5 A\n30 channelbusy 0\n21 B\n", error)) << error;
    for (uint32_t pass = 0; pass < 40; ++pass) {
        const bool forcedBusy = pass >= 20 && pass <= 22, forcedIdle = pass == 30;
        // The second argument is the answer used when no line covers the pass. Given false, only
        // passes 20 to 22 turn it true; given true, only pass 30 turns it false.
        EXPECT_EQ(ScriptChannelBusy(pass, false), forcedBusy) << pass;
        EXPECT_EQ(ScriptChannelBusy(pass, true), !forcedIdle) << pass;
    }
    EXPECT_EQ(ScriptButtons(21), 1u << kB);  // a ChannelBusy line holds no button
    EXPECT_EQ(ScriptButtons(20), 0u);
    EXPECT_EQ(ScriptButtons(5), 1u << kA);
}

}  // namespace
