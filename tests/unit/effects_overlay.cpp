// ApplyScreenEffects: the volume indicator's pixels, the derived scanlines, the two
// flicker lines, the magnification glitch (read order and rows below the canvas) and the
// random draws of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "program/startup.h"
#include "services/canvas.h"
#include "services/effects.h"
#include "services/random.h"
#include "services/state.h"

namespace {

// Looks at a draw without moving gRandomCursor, so a test can predict a frame from its starting
// cursor. The index wraps at 1024 as the cursor does.
int Masked(int at, int mask)
{
    return RandomTable[at & 1023] & mask;
}
// A frame's first draw decides the glitch: it happens when the low 7 bits are zero.
bool GlitchAt(int s)
{
    return Masked(s, 127) == 0;
}
// Adding 1024 handles a cursor that wrapped: from 1022 to 3 is 5 draws. It can't tell 1024 draws
// from none.
int DrawsSince(int start)
{
    return (gRandomCursor - start + 1024) % 1024;
}

uint8_t& Px(int line, int col)
{
    return gCanvas.FrameBuffer[line * kCanvasWidth + col];
}

// Even lines get a pattern that reaches the wrapping range; odd lines hold junk that
// must be overwritten.
std::vector<uint8_t> FillPattern()
{
    for (int line = 0; line < kCanvasHeight; ++line)
        for (int col = 0; col < kCanvasWidth; ++col)
            Px(line, col) = line % 2 ? 0xAA : static_cast<uint8_t>(line * 7 + col * 3);
    // A copy, because the effects change the canvas in place and the expected values come from
    // what was there before.
    return std::vector<uint8_t>(gCanvas.FrameBuffer, gCanvas.FrameBuffer + kCanvasBytes);
}

class ScreenEffectsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    // A cursor whose frame has no glitch.
    void QuietFrame(int from = 0)
    {
        // The search may run past 1023, since GlitchAt wraps its index; the cursor itself is
        // masked when stored.
        int s = from;
        while (GlitchAt(s))
            ++s;
        gRandomCursor = static_cast<uint16_t>(s & 1023);
    }
};

TEST_F(ScreenEffectsTest, DrawsPerFrameAreThreeSixOrSeven)
{
    int glitches = 0, stripes = 0;
    for (int s = 0; s < 1024; ++s) {
        // One draw for the glitch test and two for the flicker lines. A glitch adds the source
        // column, the source row and the stripe test, making 6, and stripes add their colour,
        // making 7.
        int expected = 3;
        if (GlitchAt(s)) {
            ++glitches;
            const bool striped = Masked(s + 3, 1) == 0;
            stripes += striped;
            expected = striped ? 7 : 6;
        }
        gRandomCursor = static_cast<uint16_t>(s);
        ApplyScreenEffects();
        ASSERT_EQ(DrawsSince(s), expected) << "cursor " << s;
    }
    EXPECT_EQ(glitches, 8);  // one 7-bit zero in 128 over the whole table
    EXPECT_GT(stripes, 0);
}

struct BarCase {
    int volume;
    int topFirst;     // line 196 runs topFirst..295 (none when 296)
    int bottomFirst;  // line 210 runs bottomFirst..bottomLast
    int bottomLast;
    int blocks;  // on lines 200-206, from column 40 every 8
};

TEST_F(ScreenEffectsTest, VolumeIndicatorPixels)
{
    // For volume v the top line starts at 296 - 2 * v and the bottom line runs from 169 - v to 168
    // + v, so at 0 both are empty. Blocks number v / 4 + 1, except none at 0: 3 gives 1, 4 gives
    // 2, 100 gives 26.
    const BarCase cases[] = {
        {0, 296, 169, 168, 0}, {1, 294, 168, 169, 1},  {3, 290, 166, 171, 1},
        {4, 288, 165, 172, 2}, {100, 96, 69, 268, 26}, {127, 42, 42, 295, 32},
    };
    for (const BarCase& k : cases) {
        SCOPED_TRACE(k.volume);
        std::fill(gCanvas.FrameBuffer, gCanvas.FrameBuffer + kCanvasBytes, 0);
        // A glitch would magnify the canvas over the indicator. Starting the search at the volume
        // also varies the flicker lines between cases.
        QuietFrame(k.volume);
        gInput.Volume = static_cast<uint8_t>(k.volume);
        gInput.VolumeBarCountdown = 7;
        ApplyScreenEffects();
        for (int line = 196; line <= 210; line += 2) {
            for (int col = 0; col < kCanvasWidth; ++col) {
                bool on = false;
                if (line == 196)
                    on = col >= k.topFirst && col <= 295;
                else if (line == 210)
                    on = col >= k.bottomFirst && col <= k.bottomLast;
                else {
                    on = col == 296;  // end mark on 198-208
                    const int wedgeFirst[4] = {34, 32, 31, 29};
                    if (line >= 200 && line <= 206) {
                        on = on || (col >= wedgeFirst[(line - 200) / 2] && col <= 34);
                        for (int i = 0; i < k.blocks; ++i)
                            on = on || (col >= 40 + 8 * i && col <= 42 + 8 * i);
                    }
                }
                ASSERT_EQ(Px(line, col), on ? 10 : 0) << "line " << line << " column " << col;
                if (line + 1 != 239 - 2 * Masked(gRandomCursor - 1, 63)) {
                    ASSERT_EQ(Px(line + 1, col), on ? 26 : 16)
                        << "line " << line + 1 << " column " << col;
                }
            }
        }
    }
}

TEST_F(ScreenEffectsTest, NoIndicatorWhileTheCountdownIsZero)
{
    QuietFrame();
    // A volume that would draw a long bar, so only the zero countdown can keep the lines empty.
    gInput.Volume = 100;
    gInput.VolumeBarCountdown = 0;
    ApplyScreenEffects();
    for (int line = 196; line <= 210; line += 2)
        for (int col = 0; col < kCanvasWidth; ++col)
            ASSERT_EQ(Px(line, col), 0);
}

TEST_F(ScreenEffectsTest, ScanlinesAndFlickerLinesFromEveryQuietCursor)
{
    for (int s = 0; s < 1024; ++s) {
        if (GlitchAt(s))
            continue;
        const std::vector<uint8_t> before = FillPattern();
        gRandomCursor = static_cast<uint16_t>(s);
        ApplyScreenEffects();
        // The draw at s went to the glitch test, so the flicker lines use the next two. Even ones
        // range over 0 to 126, odd ones over 113 to 239.
        const int evenFlicker = 2 * Masked(s + 1, 63);
        const int oddFlicker = 239 - 2 * Masked(s + 2, 63);
        for (int line = 0; line < kCanvasHeight; ++line) {
            for (int col = 0; col < kCanvasWidth; ++col) {
                const uint8_t base = before[(line & ~1) * kCanvasWidth + col];
                uint8_t expected = base;
                if (line % 2 == 0 && line == evenFlicker)
                    expected = static_cast<uint8_t>(base + 16);
                // The sum wraps in 8 bits: 250 becomes 10.
                if (line % 2 == 1 && line != oddFlicker)
                    expected = static_cast<uint8_t>(base + 16);
                ASSERT_EQ(Px(line, col), expected)
                    << "cursor " << s << " line " << line << " column " << col;
            }
        }
    }
}

// The magnification written as plainly as possible, in place: later reads see earlier
// writes; source rows past the canvas read its last logical row.
void ReferenceMagnify(std::vector<uint8_t>& fb, int sx, int sy)
{
    // The loop order is part of the result. With sx and sy 0, column 2 takes column 1, then column
    // 4 reads the column 2 just written. Only even columns are written; odd ones keep their old
    // pixels.
    for (int i = 0; i < 120; ++i)
        for (int k = 0; k < 160; ++k) {
            const int row = std::min(sy + i / 2, 119);
            fb[(2 * i) * kCanvasWidth + 2 * k] = fb[(2 * row) * kCanvasWidth + sx + k];
        }
}

TEST_F(ScreenEffectsTest, GlitchMagnifiesInPlaceAndClampsRowsBelowTheCanvas)
{
    int clamped = 0;
    for (int s = 0; s < 1024; ++s) {
        if (!GlitchAt(s))
            continue;
        SCOPED_TRACE(s);
        const std::vector<uint8_t> original = FillPattern();
        std::vector<uint8_t> expected = original;
        // Multiplying before dividing scales the 7-bit draw: 127 gives column 157 and, below, row
        // 118. The furthest column read is then 157 + 159 = 316.
        const int sx = 159 * Masked(s + 1, 127) / 128;
        const int sy = 119 * Masked(s + 2, 127) / 128;
        // The last source row is sy + 59, so rows pass 119 from sy = 61 on.
        clamped += sy >= 61;
        ReferenceMagnify(expected, sx, sy);
        const bool striped = Masked(s + 3, 1) == 0;
        const int stripe = Masked(s + 4, 15);
        // The stripe colour is drawn only when there are stripes, which moves both flicker draws
        // one place along.
        const int flickerAt = s + (striped ? 5 : 4);
        const int evenFlicker = 2 * Masked(flickerAt, 63);

        gRandomCursor = static_cast<uint16_t>(s);
        ApplyScreenEffects();
        for (int line = 0; line < kCanvasHeight; line += 2) {
            for (int col = 0; col < kCanvasWidth; ++col) {
                uint8_t want = expected[line * kCanvasWidth + col];
                // Stripes take the odd columns of every sixth line from 0 to 174, columns the
                // magnification never writes.
                if (striped && col % 2 == 1 && line <= 174 && line % 6 == 0)
                    want = static_cast<uint8_t>(stripe);
                // The flicker comes after the stripes, so a stripe pixel of 5 on this line becomes
                // 21.
                if (line == evenFlicker)
                    want = static_cast<uint8_t>(want + 16);
                ASSERT_EQ(Px(line, col), want) << "line " << line << " column " << col;
            }
        }
        // Rows magnified from below the canvas repeat row 119 as it was (written last).
        for (int i = 0; i < 119; ++i) {
            // Leaves out rows whose source lies inside the canvas and the flicker line, whose
            // pixels have 16 added.
            if (sy + i / 2 <= 119 || 2 * i == evenFlicker)
                continue;
            for (int k = 0; k < 160; ++k)
                ASSERT_EQ(Px(2 * i, 2 * k), original[238 * kCanvasWidth + sx + k]) << "row " << i;
        }
    }
    // Makes sure that some glitch in the table really read below the canvas; otherwise the check
    // above would have compared nothing.
    EXPECT_GT(clamped, 0);
}

}  // namespace
