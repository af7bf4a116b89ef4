// The main menu in-process: labels, circling icons, the selected icon's lift and sparkle
// (and the order of its random draw after the labels'), the frozen menu during a pending
// change, and what each choice writes.
#include <gtest/gtest.h>

#include <string>

#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/canvas.h"
#include "services/random.h"
#include "services/state.h"

namespace {

// Padded to sixteen characters, because ReadLine returns sixteen and gives a space where it finds
// no glyph.
const char* kLabels[6] = {"New Game        ", "Load Game       ", "Briefing        ",
                          "Tutorial        ", "Options         ", "Quit Game       "};
// Centre of each icon's circle, as x in canvas columns and y in rows of two canvas lines.
const int kRest[6][2] = {{40, 84}, {80, 84}, {120, 82}, {160, 82}, {200, 84}, {240, 84}};
// Offsets around the circle. The menu moves one step every two frames, so a round takes sixteen;
// each icon is one step ahead of its left neighbour.
const int kWobble[8][2] = {{0, -1}, {2, -1}, {3, 0}, {2, 1}, {0, 1}, {-2, 1}, {-3, 0}, {-2, -1}};

// Differs from the label colours 15, 0 and 10 and from the sprite inks 40 to 47, so the background
// is never taken for something drawn.
constexpr uint8_t kBackground = 2;
uint8_t SpriteInk(int n)
{
    return static_cast<uint8_t>(40 + n);
}

// The sheet has eight cells of 16 by 16 pixels in a row, and 2048 is sixteen lines of 128 pixels.
// Cell 10 starts at 2 * 16 + 2048 = 2080.
long CellOffset(int n)
{
    return (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
}

// Sprites 0-7: one pixel of their own colour at cell (1, 1). Font glyphs: one pixel at
// cell row c % 16, column c / 16.
void BuildSheet()
{
    for (int n = 0; n < 8; ++n)
        gCanvas.SpriteSheet[CellOffset(n) + 1 * kSheetWidth + 1] = SpriteInk(n);
    // The pixel's place spells the character code, which lets ReadLine recover it. For 'A', 65,
    // the cell is 64 + 1 + 8 * 4 = 97 and the pixel sits at row 1, column 4. Codes whose low four
    // bits are 8 or more lie 64 cells further on.
    for (int c = 1; c < 128; ++c)
        gCanvas.SpriteSheet[CellOffset(64 + (c & 7) + 8 * (c / 16) + 64 * ((c / 8) & 1)) +
                            (c % 16) * kSheetWidth + c / 16] = 1;
}

// Rows are counted in pairs of canvas lines and the upper line is read; columns are single canvas
// pixels.
uint8_t Px(int row, int col)
{
    return gCanvas.FrameBuffer[row * 2 * kCanvasWidth + col];
}

// Whether sprite n was drawn with its cell at (x, y).
bool SpriteAt(int n, int x, int y)
{
    // Sprites are drawn at double width, so sheet column 1 covers canvas columns x + 2 and x + 3.
    return Px(y + 1, x + 2) == SpriteInk(n) && Px(y + 1, x + 3) == SpriteInk(n);
}

// Counts canvas columns, so one sprite drawn once adds 2, not 1.
int CountInk(uint8_t v)
{
    int n = 0;
    for (int row = 0; row < 120; ++row)
        for (int col = 0; col < kCanvasWidth; ++col)
            n += Px(row, col) == v;
    return n;
}

// Characters are 18 columns apart. A pixel of the given colour at glyph column 4, row 1 reads back
// as 16 * 4 + 1, 'A'. Taking one colour at a time keeps overlapping lines apart.
std::string ReadLine(int x, int y, uint8_t colour)
{
    std::string s(16, ' ');
    for (int i = 0; i < 16; ++i)
        for (int r = 0; r < 16; ++r)
            for (int col = 0; col < 8; ++col) {
                const int cx = x + 18 * i + 2 * col;
                // Beyond the right edge the index would run on into the next canvas line; such
                // characters stay spaces.
                if (cx < kCanvasWidth && Px(y + r, cx) == colour)
                    s[i] = static_cast<char>(16 * col + r);
            }
    return s;
}

int NonBlank(const char* line)
{
    int n = 0;
    for (int i = 0; i < 16; ++i)
        n += line[i] != ' ';
    return n;
}

// A cursor from which the three label lines draw with no jump or corruption and the
// sparkle draw that follows them is (or is not) 0.
uint16_t CursorForSparkle(int selection, bool sparkle)
{
    // Each label line takes one draw for itself and one per visible character: "Tutorial" needs 3
    // * (1 + 8) = 27.
    const int labelDraws = 3 * (1 + NonBlank(kLabels[selection]));
    for (int s = 0; s < 1024; ++s) {
        bool ok = true;
        for (int k = 0; k < labelDraws && ok; ++k)
            ok = (RandomTable[(s + k) & 1023] & 63) != 0;
        // The sparkle appears when the low three bits of the next draw are 0. The cursor wraps at
        // 1024, like the table.
        if (ok && ((RandomTable[(s + labelDraws) & 1023] & 7) == 0) == sparkle)
            return static_cast<uint16_t>(s);
    }
    ADD_FAILURE() << "no fitting cursor";
    return 0;
}

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        BuildSheet();
    }
    // One menu frame over the menu picture.
    void Frame()
    {
        // Wipes the ink of the previous frame, which CountInk and SpriteAt would otherwise still
        // find.
        std::fill(gCanvas.FrameBuffer, gCanvas.FrameBuffer + kCanvasBytes, kBackground);
        UpdateMainMenu();
    }
};

TEST_F(MainMenu, LabelOfTheSelectionIsDrawnThreeTimes)
{
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        gScene.MenuSelection = static_cast<uint8_t>(s);
        // Fixes the random draws so that no character jumps or changes; otherwise the text read
        // back would vary.
        gRandomCursor = CursorForSparkle(s, false);
        Frame();
        EXPECT_EQ(ReadLine(10, 3, 15), kLabels[s]);
        EXPECT_EQ(ReadLine(15, 20, 0), kLabels[s]);
        EXPECT_EQ(ReadLine(150, 26, 10), kLabels[s]);
    }
}

TEST_F(MainMenu, IconsCircleAndTheSelectedOneFloatsAboveItsPedestal)
{
    // Frames 0 and 1 share a step, 14 and 15 are the last step of a round and 16 starts the next.
    // 1001 / 2 = 500 lands on step 4.
    for (const uint32_t f : {0u, 1u, 2u, 5u, 14u, 15u, 16u, 1001u}) {
        for (const bool sparkle : {false, true}) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " sparkle " << sparkle);
            gLoop.FrameCounter = f;
            gScene.MenuSelection = 3;
            const uint16_t start = CursorForSparkle(3, sparkle);
            gRandomCursor = start;
            Frame();
            // Labels (3 x (1 + 8)) and then exactly one 3-bit draw.
            EXPECT_EQ((gRandomCursor - start + 1024) % 1024, 3 * (1 + NonBlank(kLabels[3])) + 1);
            for (int i = 0; i < 6; ++i) {
                // For icon 3 on frame 14, k is (3 + 7) % 8 = 2, which moves it from (160, 82) to
                // (163, 82).
                const int k = (i + f / 2) % 8;
                const int x = kRest[i][0] + kWobble[k][0];
                const int y = kRest[i][1] + kWobble[k][1];
                if (i == 3) {
                    // The pedestal takes the icon's place in the circle and the icon itself is
                    // drawn 20 rows higher; both wobble together.
                    EXPECT_TRUE(SpriteAt(7, x, y));
                    EXPECT_TRUE(SpriteAt(3, x, y - 20));
                    EXPECT_EQ(SpriteAt(6, x - 32, y - 20), sparkle);
                    EXPECT_EQ(SpriteAt(6, x + 32, y - 20), sparkle);
                } else {
                    EXPECT_TRUE(SpriteAt(i, x, y)) << "icon " << i;
                }
            }
            // Two sparkles of two columns each make 4, one pedestal makes 2; a stray extra copy
            // would raise the count.
            EXPECT_EQ(CountInk(SpriteInk(6)), sparkle ? 4 : 0);
            EXPECT_EQ(CountInk(SpriteInk(7)), 2);
        }
    }
}

TEST_F(MainMenu, PendingChangeFreezesTheMenu)
{
    gScene.MenuSelection = 2;
    gScene.MenuIdleCounter = 500;
    gScene.TransitionCountdown = 10;
    gScene.NextScene = 12;
    // A fresh press and a direction, which would choose or move if the menu were live.
    gInput.ButtonCounters[0] = 1;
    gInput.DirectionCode = 2;
    gInput.DirectionEdge = 1;
    // Frame 6 is step 3, so the icons must still circle while everything else stands still.
    gLoop.FrameCounter = 6;
    const uint16_t start = gRandomCursor;
    Frame();
    EXPECT_EQ(gRandomCursor, start);  // no label, no sparkle draw
    EXPECT_EQ(CountInk(15), 0);
    EXPECT_EQ(CountInk(SpriteInk(7)), 0);
    for (int i = 0; i < 6; ++i) {
        const int k = (i + 3) % 8;
        EXPECT_TRUE(SpriteAt(i, kRest[i][0] + kWobble[k][0], kRest[i][1] + kWobble[k][1])) << i;
    }
    EXPECT_EQ(gScene.MenuSelection, 2);
    EXPECT_EQ(gScene.MenuIdleCounter, 500);
    EXPECT_EQ(gScene.NextScene, 12);
    // The menu itself does not count the transition down.
    EXPECT_EQ(gScene.TransitionCountdown, 10);
}

TEST_F(MainMenu, ChoiceWritesTheItemsSceneAndLevel)
{
    for (int item = 0; item < 6; ++item) {
        // A counter of 1 in either slot is a fresh press and chooses the item.
        for (const int slot : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "item " << item << " slot " << slot);
            gScene.MenuSelection = static_cast<uint8_t>(item);
            // Neither 1 nor 0, so both outcomes below require a write.
            gScene.LevelNumber = 5;
            gScene.MenuIdleCounter = 300;
            gScene.TransitionCountdown = 0;
            gInput.ButtonCounters[0] = gInput.ButtonCounters[2] = 0;
            gInput.ButtonCounters[slot] = 1;
            gInput.DirectionEdge = 2;
            Frame();
            EXPECT_EQ(gScene.TransitionCountdown, 25);
            EXPECT_EQ(gScene.NextScene, 9 + item);
            EXPECT_EQ(gScene.LevelNumber, item == 0 ? 1 : 0);
            EXPECT_EQ(gScene.MenuSelection, 0);
            EXPECT_EQ(gScene.MenuIdleCounter, 1);  // reset, then this frame's count
        }
    }
    // A held A (counter 2) chooses nothing.
    gScene.TransitionCountdown = 0;
    gInput.ButtonCounters[0] = 2;
    gInput.ButtonCounters[2] = 0;
    // No choice leads to scene 2, as they use 9 to 14, so an unwanted choice would show.
    gScene.NextScene = 2;
    Frame();
    EXPECT_EQ(gScene.TransitionCountdown, 0);
    EXPECT_EQ(gScene.NextScene, 2);
}

TEST_F(MainMenu, IdleFallbackFiresOnThe900thCountedFrame)
{
    // The first frame counts to 899 and does nothing; the second reaches 900 and fires.
    gScene.MenuIdleCounter = 898;
    Frame();
    EXPECT_EQ(gScene.TransitionCountdown, 0);
    Frame();
    // Stays at 0, unlike after a choice, where the same frame is still counted.
    EXPECT_EQ(gScene.MenuIdleCounter, 0);
    EXPECT_EQ(gScene.TransitionCountdown, 1);
    EXPECT_EQ(gScene.NextScene, 1);
}

}  // namespace
