// The front-end screens drawn in-process through UpdateScene: the title slide, the
// briefing's slide-in and flickering hint, the options notice's blink, the Load Game
// text and the credits scroll (positions, texts and the draws blank lines cost).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/canvas.h"
#include "services/random.h"
#include "services/state.h"

namespace {

// Each picture n is filled with its own value; picture 9's rows are told apart by value.
uint8_t PictureValue(int n)
{
    return static_cast<uint8_t>(n + 1);
}
uint8_t TitleRowValue(int r)
{
    return static_cast<uint8_t>(100 + r);
}  // never 0, the key

void BuildPictures()
{
    for (int n = 0; n < 25; ++n)
        for (int i = 0; i < kImageBytes; ++i)
            gCanvas.ImageBank[n * kImageBytes + i] = PictureValue(n);
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < 160; ++c)
            gCanvas.ImageBank[9 * kImageBytes + r * 160 + c] = TitleRowValue(r);
    // A see-through column in the briefing's slide picture (key colour 16).
    for (int r = 0; r < 120; ++r)
        gCanvas.ImageBank[4 * kImageBytes + r * 160 + 1] = 16;
}

// Glyph of code c: one pixel at cell row c % 16, column c / 16 (see ReadLine).
void BuildReadableFont()
{
    for (int c = 1; c < 128; ++c) {
        const int n = 64 + (c & 7) + 8 * (c / 16) + 64 * ((c / 8) & 1);
        const long o = (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
        gCanvas.SpriteSheet[o + (c % 16) * kSheetWidth + c / 16] = 1;
    }
}

uint8_t Px(int row, int col)
{
    return gCanvas.FrameBuffer[row * 2 * kCanvasWidth + col];
}

// The line drawn at (x, y), read back from the readable font; `colour` is the ink.
std::string ReadLine(int x, int y, uint8_t colour)
{
    std::string s(16, ' ');
    for (int i = 0; i < 16; ++i)
        for (int r = 0; r < 16 && y + r < 120; ++r)
            for (int col = 0; col < 8; ++col) {
                const int cx = x + 18 * i + 2 * col;
                if (y + r >= 0 && cx < kCanvasWidth && Px(y + r, cx) == colour)
                    s[i] = static_cast<char>(16 * col + r);
            }
    return s;
}

std::set<int> InkRows(uint8_t colour)
{
    std::set<int> rows;
    for (int row = 0; row < 120; ++row)
        for (int col = 0; col < kCanvasWidth; ++col)
            if (Px(row, col) == colour)
                rows.insert(row);
    return rows;
}

// From here the next 128 draws have no zero in their low 6 bits: no jump, no corruption.
uint16_t QuietCursor()
{
    for (int s = 0; s < 1024; ++s) {
        bool ok = true;
        for (int k = 0; k < 128 && ok; ++k)
            ok = (RandomTable[(s + k) & 1023] & 63) != 0;
        if (ok)
            return static_cast<uint16_t>(s);
    }
    ADD_FAILURE() << "no quiet stretch in the random table";
    return 0;
}

class FrontScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        BuildPictures();
        BuildReadableFont();
    }
    // Draws one frame of `scene` whose handler sees SceneTimer t.
    void Frame(uint8_t scene, uint32_t t)
    {
        EnterScene(scene);
        gScene.SceneTimer = t;
        gRandomCursor = QuietCursor();
        UpdateScene();
    }
};

TEST_F(FrontScreens, TitlePictureSlidesDownAndStops)
{
    struct Case {
        uint32_t t;
        int coveredRows;  // rows 0..coveredRows-1 show picture 9
    };
    for (const Case& k : {Case{1, 0}, Case{40, 0}, Case{41, 3}, Case{42, 6}, Case{79, 117},
                          Case{80, 120}, Case{250, 120}}) {
        SCOPED_TRACE(k.t);
        Frame(3, k.t);
        for (int row = 0; row < 120; ++row) {
            const uint8_t want =
                row < k.coveredRows ? TitleRowValue(120 - k.coveredRows + row) : PictureValue(11);
            ASSERT_EQ(Px(row, 0), want) << "row " << row;
            ASSERT_EQ(Px(row, 319), want) << "row " << row;
        }
    }
}

TEST_F(FrontScreens, BriefingSlideInFromTheRightEdge)
{
    for (const uint32_t t : {1u, 2u, 20u, 39u}) {
        SCOPED_TRACE(t);
        gScene.BriefingPage = 2;
        Frame(11, t);
        EXPECT_EQ(gScene.BriefingPage, 0);
        const int left = 320 - 8 * static_cast<int>(t);
        for (int col = 0; col < kCanvasWidth; ++col) {
            const bool slide =
                col >= left && col != left + 2 && col != left + 3;  // picture column 1 is key
            ASSERT_EQ(Px(60, col), slide ? PictureValue(4) : PictureValue(2)) << "column " << col;
        }
        EXPECT_TRUE(InkRows(15).empty());  // no page text during the slide-in
    }
}

TEST_F(FrontScreens, BriefingPageTextAndFlickeringHint)
{
    struct Case {
        uint8_t page;
        uint32_t frameCounter;
        int hintColour;  // 0: no hint
    };
    const char* firstLines[3] = {"You are  best   ", "Your mission    ", "With your lead  "};
    const char* lastLines[3] = {"STORMVALEHAWKE  ", "media and soft  ", "better place    "};
    for (const Case& k : {Case{0, 7, 12}, Case{0, 8, 4}, Case{1, 9, 12}, Case{1, 10, 4},
                          Case{2, 11, 0}, Case{2, 12, 0}}) {
        SCOPED_TRACE(testing::Message() << "page " << int(k.page) << " frame " << k.frameCounter);
        EnterScene(11);
        gScene.BriefingPage = k.page;
        gScene.SceneTimer = 40;
        gLoop.FrameCounter = k.frameCounter;
        gRandomCursor = QuietCursor();
        UpdateScene();
        EXPECT_EQ(Px(60, 100), PictureValue(4));
        EXPECT_EQ(ReadLine(26, 10, 15), firstLines[k.page]);
        EXPECT_EQ(ReadLine(26, 74, 15), lastLines[k.page]);
        if (k.hintColour) {
            EXPECT_EQ(ReadLine(130, 102, static_cast<uint8_t>(k.hintColour)), "next page       ");
        } else {
            EXPECT_TRUE(InkRows(12).empty());
            EXPECT_TRUE(InkRows(4).empty());
        }
    }
}

TEST_F(FrontScreens, OptionsNoticeBlinksThreeFramesOnThreeOff)
{
    for (uint32_t f = 0; f < 12; ++f) {
        SCOPED_TRACE(f);
        EnterScene(13);
        gScene.SceneTimer = 10;
        gLoop.FrameCounter = f;
        gRandomCursor = QuietCursor();
        UpdateScene();
        EXPECT_EQ(Px(5, 5), PictureValue(3));
        const bool on = (f >= 3 && f <= 5) || (f >= 9 && f <= 11);
        if (on) {
            // Nothing is drawn at the 16th position (canvas column 310 on): a glyph
            // there would sit on the picture's bezel and be cut by the canvas edge.
            EXPECT_EQ(ReadLine(40, 60, 14), "No options here ");
            EXPECT_EQ(ReadLine(40, 80, 14), "Agents obey.    ");
        } else {
            EXPECT_TRUE(InkRows(14).empty());
        }
    }
}

TEST_F(FrontScreens, LoadGameScreenShowsTheCardError)
{
    Frame(10, 5);
    EXPECT_EQ(Px(5, 5), 0);  // no picture
    EXPECT_EQ(ReadLine(40, 80, 15), "SD CARD ERROR   ");
}

TEST_F(FrontScreens, CreditsScrollPositionsAndTexts)
{
    struct Case {
        uint32_t t;
        int row;  // where the role line of `entry` starts
        const char* role;
        const char* name;
    };
    const Case cases[] = {
        {50 * 1 + 120, 0, " game engine    ", "       Dorvane  "},
        {50 * 7 + 120, 0, " theme song     ", " :) ...Dorvane  "},
        {50 * 19 + 100, 20, "president of usa", "       Dorvane  "},
        {50 * 37 + 60, 60, " unsigned char  ", "       Dorvane  "},
        {50 * 39 + 120, 0, " no pirates were", " harmed. Mostly."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        Frame(14, k.t);
        EXPECT_EQ(Px(5, 5), PictureValue(12));
        EXPECT_EQ(ReadLine(0, k.row, 14), k.role);
        EXPECT_EQ(ReadLine(0, k.row + 16, 11), k.name);
    }
    // The bottom edge: entry 0 at t = 1 (its 'p' sits on the glyph's top row), entry 39
    // from t = 1951; the name lines are still below the screen.
    Frame(14, 1);
    EXPECT_EQ(InkRows(14), std::set<int>{119});
    EXPECT_TRUE(InkRows(11).empty());
    Frame(14, 1950);
    EXPECT_EQ(InkRows(14).count(119), 0u);
    Frame(14, 1951);
    EXPECT_EQ(InkRows(14).count(119), 1u);
    // Entry 0 is drawn up to t = 169 (r = -169), off the screen but costing its draws:
    // 1 + 8 for its role line and 1 + 7 for its name line.
    EnterScene(14);
    const uint16_t start = QuietCursor();
    int draws[2];
    for (int k = 0; k < 2; ++k) {
        gScene.SceneTimer = 169 + k;
        gRandomCursor = start;
        UpdateScene();
        draws[k] = (gRandomCursor - start + 1024) % 1024;
    }
    EXPECT_EQ(draws[0] - draws[1], 17);
    EXPECT_EQ(ReadLine(0, 0, 14), " game engine    ");  // entry 1 at r = -120
    // Long after the last entry only the picture remains.
    Frame(14, 2200);
    EXPECT_TRUE(InkRows(14).empty());
    EXPECT_TRUE(InkRows(11).empty());
}

TEST_F(FrontScreens, CreditsBlankEntryCostsOneDrawPerLine)
{
    // At t = 2040 only entries 38 (two blank lines) and 39 (13 and 14 characters) are in
    // range: 1 + 1 + (1 + 13) + (1 + 14) draws.
    EnterScene(14);
    gScene.SceneTimer = 2040;
    const uint16_t start = QuietCursor();
    gRandomCursor = start;
    UpdateScene();
    EXPECT_EQ((gRandomCursor - start + 1024) % 1024, 31);
    EXPECT_EQ(ReadLine(0, 30, 14), " no pirates were");
    EXPECT_EQ(ReadLine(0, 46, 11), " harmed. Mostly.");
}

}  // namespace
