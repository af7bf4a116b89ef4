// DrawText: glyph placement, the line jump, character corruption and the random draws
// each line costs. Every glyph cell of the fixture sheet holds one opaque pixel whose
// place encodes the character code, so the canvas tells which code was drawn where.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/canvas.h"
#include "services/random.h"
#include "services/text.h"

namespace {

constexpr uint8_t kInk = 9;

// Marker pixel of code c inside its 16 x 16 cell; never the key pixel (0, 0).
int MarkerRow(int c)
{
    return 1 + c % 15;
}
int MarkerCol(int c)
{
    return 1 + c / 15;
}

uint16_t FontCell(int c)
{
    return static_cast<uint16_t>(64 + (c & 7) + 8 * (c / 16) + 64 * ((c / 8) & 1));
}

void BuildMarkerFont()
{
    ResetCanvasState();
    for (int c = 0; c < 128; ++c) {
        const uint16_t n = FontCell(c);
        const long o = (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
        gCanvas.SpriteSheet[o + MarkerRow(c) * kSheetWidth + MarkerCol(c)] = 1;  // key is 0
    }
}

struct Pixel {
    int column;  // canvas column
    int row;     // logical row
};

std::vector<Pixel> PaintedPixels()
{
    std::vector<Pixel> out;
    for (int row = 0; row < 120; ++row)
        for (int col = 0; col < kCanvasWidth; ++col)
            if (gCanvas.FrameBuffer[row * 2 * kCanvasWidth + col] != 0)
                out.push_back({col, row});
    return out;
}

bool PaintedAt(int column, int row)
{
    return gCanvas.FrameBuffer[row * 2 * kCanvasWidth + column] == kInk;
}

// The code whose glyph was drawn, given where the single glyph of a line was placed.
int DecodeSingleGlyph(int x, int y)
{
    const std::vector<Pixel> px = PaintedPixels();
    if (px.size() != 2)
        return -1;
    const int row = px[0].row - y;
    const int col = (px[0].column - x) / 2;
    for (int c = 0; c < 128; ++c)
        if (MarkerRow(c) == row && MarkerCol(c) == col)
            return c;
    return -1;
}

int Masked(int at, int mask)
{
    return RandomTable[at & 1023] & mask;
}

// First cursor at or after `from` for which `ok` holds.
template <class F>
int FindCursor(F ok, int from = 0)
{
    for (int s = from; s < from + 1024; ++s)
        if (ok(s & 1023))
            return s & 1023;
    ADD_FAILURE() << "no cursor in the table fits";
    return 0;
}

int DrawsSince(int start)
{
    return (gRandomCursor - start + 1024) % 1024;
}

class DrawTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildMarkerFont();
        ResetRandomState();
    }
    void ClearCanvas() { std::fill(gCanvas.FrameBuffer, gCanvas.FrameBuffer + kCanvasBytes, 0); }
};

TEST_F(DrawTextTest, BlankLineDrawsNothingAndCostsOneDrawFromEveryCursor)
{
    for (int s = 0; s < 1024; ++s) {
        gRandomCursor = static_cast<uint16_t>(s);
        DrawText(10, 3, kInk, "                ");
        ASSERT_EQ(DrawsSince(s), 1) << "cursor " << s;
    }
    EXPECT_TRUE(PaintedPixels().empty());
}

TEST_F(DrawTextTest, DrawCountIsOnePlusCharactersPlusReplacements)
{
    const char* line = "You are  best   ";  // 10 non-blank characters
    int replacedTotal = 0;
    for (int s = 0; s < 1024; ++s) {
        int expected = 1;
        int at = s + 1;
        for (int i = 0; i < 16; ++i) {
            if (line[i] == ' ')
                continue;
            const bool replaced = Masked(at, 63) == 0;
            expected += replaced ? 2 : 1;
            at += replaced ? 2 : 1;
            replacedTotal += replaced;
        }
        gRandomCursor = static_cast<uint16_t>(s);
        DrawText(0, 0, kInk, line);
        ASSERT_EQ(DrawsSince(s), expected) << "cursor " << s;
    }
    EXPECT_GT(replacedTotal, 0);  // the table does exercise replacements
}

TEST_F(DrawTextTest, CharactersKeepTheirPositionsAcrossBlanks)
{
    const char* line = "You are  best   ";
    // No jump and no replacement in the 11 draws of this line.
    const int s = FindCursor([](int c) {
        if (Masked(c, 127) == 0)
            return false;
        for (int k = 1; k <= 10; ++k)
            if (Masked(c + k, 63) == 0)
                return false;
        return true;
    });
    gRandomCursor = static_cast<uint16_t>(s);
    const int x = 10, y = 30;
    DrawText(x, y, kInk, line);
    size_t expectedPixels = 0;
    for (int i = 0; i < 16; ++i) {
        if (line[i] == ' ')
            continue;
        const int c = static_cast<uint8_t>(line[i]);
        const int col = x + 18 * i + 2 * MarkerCol(c);
        EXPECT_TRUE(PaintedAt(col, y + MarkerRow(c)) && PaintedAt(col + 1, y + MarkerRow(c)))
            << "position " << i << " '" << line[i] << "'";
        expectedPixels += 2;
    }
    EXPECT_EQ(PaintedPixels().size(), expectedPixels);
    // "best" occupies positions 9 to 12: x + 162 to x + 216.
    EXPECT_TRUE(PaintedAt(x + 162 + 2 * MarkerCol('b'), y + MarkerRow('b')));
    EXPECT_TRUE(PaintedAt(x + 216 + 2 * MarkerCol('t'), y + MarkerRow('t')));
}

TEST_F(DrawTextTest, JumpMovesTheWholeLineRightAndDown)
{
    const char* line = "A              Z";
    auto noReplacement = [](int c) { return Masked(c + 1, 63) != 0 && Masked(c + 2, 63) != 0; };
    struct Case {
        bool jump;
        int firstColumn;  // where position 0's cell starts
        int top;
    };
    for (const Case& k : {Case{false, 10, 3}, Case{true, 20, 8}}) {
        ClearCanvas();
        const int s =
            FindCursor([&](int c) { return (Masked(c, 127) == 0) == k.jump && noReplacement(c); });
        gRandomCursor = static_cast<uint16_t>(s);
        DrawText(10, 3, kInk, line);
        EXPECT_EQ(DrawsSince(s), 3);
        EXPECT_TRUE(PaintedAt(k.firstColumn + 2 * MarkerCol('A'), k.top + MarkerRow('A')))
            << "jump " << k.jump;
        EXPECT_TRUE(PaintedAt(k.firstColumn + 18 * 15 + 2 * MarkerCol('Z'), k.top + MarkerRow('Z')))
            << "jump " << k.jump;
        EXPECT_EQ(PaintedPixels().size(), 4u);
    }
}

TEST_F(DrawTextTest, ReplacedCharacterShowsTheSecondDrawAsCode)
{
    // Every cursor where the character's first 6-bit draw is 0 (and there is no jump).
    int seen = 0;
    for (int s = 0; s < 1024; ++s) {
        if (Masked(s, 127) == 0 || Masked(s + 1, 63) != 0)
            continue;
        ClearCanvas();
        gRandomCursor = static_cast<uint16_t>(s);
        DrawText(40, 20, kInk, "z               ");
        EXPECT_EQ(DrawsSince(s), 3);
        const int shown = DecodeSingleGlyph(40, 20);
        EXPECT_EQ(shown, Masked(s + 2, 63)) << "cursor " << s;
        EXPECT_LT(shown, 64);
        ++seen;
    }
    EXPECT_GT(seen, 0);
    // Without a replacement the very same line shows its own character again.
    ClearCanvas();
    gRandomCursor = static_cast<uint16_t>(
        FindCursor([](int c) { return Masked(c, 127) != 0 && Masked(c + 1, 63) != 0; }));
    DrawText(40, 20, kInk, "z               ");
    EXPECT_EQ(DecodeSingleGlyph(40, 20), 'z');
}

TEST_F(DrawTextTest, GlyphsArePaintedInTheGivenColourOnEvenLinesOnly)
{
    gRandomCursor = static_cast<uint16_t>(
        FindCursor([](int c) { return Masked(c, 127) != 0 && Masked(c + 1, 63) != 0; }));
    DrawText(100, 50, 13, "Q               ");
    int painted = 0;
    for (int line = 0; line < kCanvasHeight; ++line)
        for (int col = 0; col < kCanvasWidth; ++col) {
            const uint8_t v = gCanvas.FrameBuffer[line * kCanvasWidth + col];
            if (v == 0)
                continue;
            EXPECT_EQ(v, 13);
            EXPECT_EQ(line % 2, 0);
            ++painted;
        }
    EXPECT_EQ(painted, 2);
}

}  // namespace
