// Captions: the compiled table against content/text/captions.txt (the one source the
// speech and level content also read), the clip-to-caption mapping, the drift of the
// three lines and the countdown of clips without a caption.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/canvas.h"
#include "services/random.h"
#include "services/state.h"

namespace {

struct CaptionSource {
    int number;
    int clip;
    std::string lines[3];  // padded to 16
};

// Uses EXPECT because googletest's ASSERT macros return without a value and so can't stand in a
// function that returns a vector. A missing file records a failure and yields an empty list.
std::vector<CaptionSource> ReadCaptionsTxt()
{
    std::ifstream in(std::string(COVERT_SOURCE_DIR) + "/content/text/captions.txt");
    EXPECT_TRUE(in.good()) << "captions.txt not found";
    std::vector<CaptionSource> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string part;
        // Splitting drops an empty last field: "1|20|a|b|" gives four parts, not five, so a blank
        // third line needs at least one space after its bar.
        while (std::getline(ss, part, '|'))
            f.push_back(part);
        EXPECT_EQ(f.size(), 5u) << line;
        // The failure is already recorded; skipping the row keeps f[2 + k] below from reading past
        // the end.
        if (f.size() != 5)
            continue;
        CaptionSource c;
        c.number = std::stoi(f[0]);
        c.clip = std::stoi(f[1]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(f[2 + k].size(), 16u) << line;
            // The min keeps the unsigned subtraction from going below zero when a text is too
            // long. A text of 9 characters gets 7 spaces, one of 20 gets none and stays 20 long.
            c.lines[k] = f[2 + k] + std::string(16 - std::min<size_t>(16, f[2 + k].size()), ' ');
        }
        out.push_back(c);
    }
    return out;
}

std::string TableLine(int caption, int k)
{
    return std::string(&CaptionTable[48 * (caption - 1) + 16 * k], 16);
}

TEST(CaptionTable, EqualsCaptionsTxtLineForLine)
{
    const std::vector<CaptionSource> src = ReadCaptionsTxt();
    ASSERT_EQ(src.size(), 20u);
    for (size_t i = 0; i < src.size(); ++i) {
        // The number must equal the row's place in the file, since TableLine turns it into an
        // offset.
        EXPECT_EQ(src[i].number, static_cast<int>(i) + 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(TableLine(src[i].number, k), src[i].lines[k])
                << "caption " << src[i].number << " line " << k;
    }
    // 20 captions of 48 bytes fill 0 to 959, so the terminator follows directly.
    EXPECT_EQ(CaptionTable[960], '\0');
}

TEST(CaptionTable, TrainingCaptionsAreExact)
{
    // Spelled out here rather than read from the text file, so a change made to both the file and
    // the table still fails.
    const char* expected[6][3] = {
        {"you can perform ", "jumps and djumps", "by button       "},
        {"crawl mode use  ", "press buttons   ", "down or and up  "},
        {"feed prisoners  ", "by shooting them", "with shoot gun  "},
        {"some walls could", "be destroyed by ", "gunfire bullets "},
        {"try sneak past  ", "these prisoners ", "with guns armed "},
        {"training in well", "good luck on    ", "your missions   "},
    };
    for (int a = 1; a <= 6; ++a)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(TableLine(a, k), expected[a - 1][k]) << "caption " << a;
}

// A font whose glyph of code c (1-127) is one opaque pixel at cell row c % 16, column
// c / 16, so a drawn line can be read back from the canvas.
void BuildReadableFont()
{
    for (int c = 1; c < 128; ++c) {
        // Sprite number of the glyph: 'A' (65) gives 64 + 1 + 8 * 4 + 0 = 97. Bit 3 of the code
        // selects the second group of 64.
        const int n = 64 + (c & 7) + 8 * (c / 16) + 64 * ((c / 8) & 1);
        // Sprites lie eight to a row, each 16 by 16, so one row of them takes 2048 bytes. Sprite
        // 97 starts at 1 * 16 + 12 * 2048 = 24592.
        const long o = (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
        gCanvas.SpriteSheet[o + (c % 16) * kSheetWidth + c / 16] = 1;
    }
}

// Reads the 16 positions of a line drawn at (x, y) without jump or corruption.
std::string ReadLine(int x, int y)
{
    std::string s(16, ' ');
    for (int i = 0; i < 16; ++i)
        for (int r = 0; r < 16 && y + r < 120; ++r)
            for (int col = 0; col < 8; ++col) {
                // Characters stand 18 canvas columns apart and each glyph pixel is two columns
                // wide; sampling the first of the two is enough.
                const int cx = x + 18 * i + 2 * col;
                // Undoes BuildReadableFont: a pixel at cell row 1, column 4 is 16 * 4 + 1 = 65,
                // 'A'. Logical rows lie on the even canvas lines, hence the factor 2. A position
                // with no pixel stays a space.
                if (cx < kCanvasWidth && gCanvas.FrameBuffer[(y + r) * 2 * kCanvasWidth + cx] != 0)
                    s[i] = static_cast<char>(16 * col + r);
            }
    return s;
}

// A cursor from which the next 64 draws are all non-zero in their low 6 bits: no jump and
// no corrupted character for a whole caption.
uint16_t QuietCursor()
{
    for (int s = 0; s < 1024; ++s) {
        bool ok = true;
        for (int k = 0; k < 64 && ok; ++k)
            ok = (RandomTable[(s + k) & 1023] & 63) != 0;
        if (ok)
            return static_cast<uint16_t>(s);
    }
    ADD_FAILURE() << "no quiet stretch in the random table";
    return 0;
}

// Counts pixels, not rows, and looks at even canvas lines only. With an empty set every painted
// pixel there counts.
int PaintedRowsOutside(const std::set<int>& allowed)
{
    int n = 0;
    for (int row = 0; row < 120; ++row)
        for (int col = 0; col < kCanvasWidth; ++col)
            if (gCanvas.FrameBuffer[row * 2 * kCanvasWidth + col] != 0 && !allowed.count(row))
                ++n;
    return n;
}

class CaptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font goes in after the reset, so ReadLine can decode whatever state the reset leaves
        // behind.
        ResetProgramState();
        BuildReadableFont();
    }
};

TEST_F(CaptionTest, EachCaptionedClipShowsItsCaptionFromTheTextFile)
{
    for (const CaptionSource& c : ReadCaptionsTxt()) {
        SCOPED_TRACE(c.clip);
        // Without clearing, pixels of the previous caption would be decoded together with the new
        // ones.
        std::fill(gCanvas.FrameBuffer, gCanvas.FrameBuffer + kCanvasBytes, 0);
        // CaptionId holds the clip number, not the caption's place in the table.
        gScene.CaptionId = static_cast<uint16_t>(c.clip);
        gScene.CaptionCountdown = 512;
        gRandomCursor = QuietCursor();
        UpdateCaption();
        EXPECT_EQ(gScene.CaptionCountdown, 511);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(ReadLine(5, 58 + 16 * k), c.lines[k]) << "line " << k;
    }
}

TEST_F(CaptionTest, LinesDriftUpOneRowEveryTwelveFrames)
{
    struct Case {
        uint16_t countdown;
        int top;
    };
    // The top row is 16 + countdown / 12, taken from the countdown before this call lowers it: 504
    // gives 16 + 42 = 58 and 503 gives 57. The pairs sit on both sides of a step, and from 11 down
    // the caption rests at row 16.
    for (const Case& k : {Case{512, 58}, Case{504, 58}, Case{503, 57}, Case{24, 18}, Case{12, 17},
                          Case{11, 16}, Case{1, 16}}) {
        SCOPED_TRACE(k.countdown);
        std::fill(gCanvas.FrameBuffer, gCanvas.FrameBuffer + kCanvasBytes, 0);
        // Clip 20 shows caption 1, whose first and third lines are checked below.
        gScene.CaptionId = 20;
        gScene.CaptionCountdown = k.countdown;
        gRandomCursor = QuietCursor();
        UpdateCaption();
        EXPECT_EQ(gScene.CaptionCountdown, k.countdown - 1);
        EXPECT_EQ(ReadLine(5, k.top), "you can perform ");
        EXPECT_EQ(ReadLine(5, k.top + 32), "by button       ");
        // The 48 rows the three lines may touch, for example 57 to 104 for a top of 57. A pixel
        // outside them means a line was drawn at the wrong height.
        std::set<int> rows;
        for (int r = 0; r < 16; ++r)
            for (int line = 0; line < 3; ++line)
                rows.insert(k.top + 16 * line + r);
        EXPECT_EQ(PaintedRowsOutside(rows), 0);
    }
}

TEST_F(CaptionTest, ClipsWithoutCaptionDrawNothingButCountDown)
{
    for (const uint16_t id : {0, 7, 19, 26, 29, 34, 43, 54, 61, 72, 80, 81, 1000, 65535}) {
        SCOPED_TRACE(id);
        std::fill(gCanvas.FrameBuffer, gCanvas.FrameBuffer + kCanvasBytes, 0);
        gScene.CaptionId = id;
        gScene.CaptionCountdown = 300;
        const uint16_t cursor = gRandomCursor;
        UpdateCaption();
        EXPECT_EQ(gScene.CaptionCountdown, 299);
        // A clip without a caption must use up no random draws, or later users of the shared
        // cursor would get different values.
        EXPECT_EQ(gRandomCursor, cursor);
        EXPECT_EQ(PaintedRowsOutside({}), 0);
    }
}

TEST_F(CaptionTest, ACaptionRunsFor512FramesThenStops)
{
    gScene.CaptionId = 71;
    gScene.CaptionCountdown = 512;
    int frames = 0;
    // The limit of 1000 turns a countdown that never reaches zero into a failure instead of an
    // endless loop.
    while (gScene.CaptionCountdown != 0 && frames < 1000) {
        UpdateCaption();
        ++frames;
    }
    EXPECT_EQ(frames, 512);
    UpdateCaption();  // not running: stays at 0 rather than wrapping
    EXPECT_EQ(gScene.CaptionCountdown, 0);
}

}  // namespace
