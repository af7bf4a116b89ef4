// Random draws per frame in the running program, read from the trace's RandomCursor: a
// picture-only frame costs the effects' 3, 6 or 7; a menu frame adds its three label lines
// and the sparkle draw; the Load Game screen adds its one line.
#include <gtest/gtest.h>

#include <string>

#include "covert_run.h"
#include "services/random.h"

namespace {

int Byte(long long at)
{
    return RandomTable[at & 1023];
}

// The overlay: g, then a, b and the stripe bit (and its colour) on a glitch, then p and q.
int EffectsDraws(long long c)
{
    if ((Byte(c) & 127) != 0)
        return 3;
    return (Byte(c + 3) & 1) == 0 ? 7 : 6;
}

// One DrawText call: the jump draw, one per non-blank character, one more per replacement.
int TextDraws(const std::string& line, long long c)
{
    long long at = c + 1;
    for (char ch : line)
        if (ch != ' ')
            at += (Byte(at) & 63) == 0 ? 2 : 1;
    return static_cast<int>(at - c);
}

int Delta(const RunResult& r, size_t p)
{
    const long long before = p == 0 ? 0 : r.trace[p - 1].Int("RandomCursor");
    return static_cast<int>((r.trace[p].Int("RandomCursor") - before + 1024) % 1024);
}

long long CursorBefore(const RunResult& r, size_t p)
{
    return p == 0 ? 0 : r.trace[p - 1].Int("RandomCursor");
}

TEST(FrontendDraws, PictureFramesCostOnlyTheOverlay)
{
    const RunResult r = RunCovert({"--frames", "956"});
    ASSERT_EQ(r.trace.size(), 956u);
    int glitches = 0;
    for (size_t p = 0; p < r.trace.size(); ++p) {
        const int d = Delta(r, p);
        ASSERT_EQ(d, EffectsDraws(CursorBefore(r, p))) << "pass " << p;
        glitches += d != 3;
    }
    EXPECT_GT(glitches, 0);
}

TEST(FrontendDraws, MenuAndLoadGameFramesAddTheirTextAndSparkle)
{
    // Menu from pass 957; Load Game chosen in pass 963, entered in 987.
    const RunResult r = RunCovert({"--frames", "1100"}, "960 RIGHT\n962 A\n");
    ASSERT_EQ(r.trace.size(), 1100u);
    const std::string labels[2] = {"New Game        ", "Load Game       "};
    for (size_t p = 957; p < 1100; ++p) {
        SCOPED_TRACE(p);
        long long c = CursorBefore(r, p);
        const long long shown = r.trace[p - 1].Int("CurrentScene");
        const long long pending = r.trace[p - 1].Int("TransitionCountdown");
        int expected = 0;
        if (shown == 8 && pending == 0) {
            const std::string& label = labels[r.trace[p - 1].Int("MenuSelection")];
            for (int k = 0; k < 3; ++k) {
                const int n = TextDraws(label, c);
                expected += n;
                c += n;
            }
            expected += 1;  // the sparkle
            c += 1;
        } else if (shown == 10) {
            const int n = TextDraws("SD CARD ERROR   ", c);
            expected += n;
            c += n;
        }
        expected += EffectsDraws(c);
        ASSERT_EQ(Delta(r, p), expected) << "scene " << shown << " pending " << pending;
    }
    EXPECT_EQ(r.trace[1000].Int("CurrentScene"), 10);
}

}  // namespace
