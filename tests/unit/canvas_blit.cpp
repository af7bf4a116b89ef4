// Blitter clipping and the asset block-fill rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "covert_run.h"
#include "services/canvas.h"
#include "services/datafile.h"

namespace {

// Cell 1 of the sheet: key 0 in the top-left, column s of every row holds 1 + s.
void MakeNumberedCell(uint16_t n)
{
    const long o = (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
    for (int r = 0; r < 16; ++r)
        for (int s = 0; s < 16; ++s)
            gCanvas.SpriteSheet[o + r * 128 + s] =
                static_cast<uint8_t>(r == 0 && s == 0 ? 0 : 1 + s);
}

// Which cell column shows in canvas column cx of logical row y (0 = none).
int At(int cx, int y)
{
    return gCanvas.FrameBuffer[2 * y * kCanvasWidth + cx];
}

class Canvas : public ::testing::Test {
protected:
    void SetUp() override { ResetCanvasState(); }
};

TEST_F(Canvas, DrawImageWritesEvenLinesOnly)
{
    std::memset(gCanvas.FrameBuffer, 77, sizeof gCanvas.FrameBuffer);
    for (int i = 0; i < kImageBytes; ++i)
        gCanvas.ImageBank[3 * kImageBytes + i] = static_cast<uint8_t>(i % 16);
    DrawImage(3);
    for (int line = 0; line < kCanvasHeight; ++line)
        for (int x = 0; x < kCanvasWidth; ++x) {
            const int v = gCanvas.FrameBuffer[line * kCanvasWidth + x];
            if (line % 2)
                ASSERT_EQ(v, 77);
            else
                ASSERT_EQ(v, (line / 2 * 160 + x / 2) % 16);
        }
}

TEST_F(Canvas, DrawImageAtClips)
{
    std::memset(gCanvas.ImageBank, 5, kImageBytes);
    DrawImageAt(0, 312, 0, 0);
    EXPECT_EQ(At(311, 0), 0);
    EXPECT_EQ(At(312, 0), 5);
    EXPECT_EQ(At(319, 119), 5);
    ClearFrame();
    DrawImageAt(0, 320, 0, 0);
    for (int i = 0; i < kCanvasBytes; ++i)
        ASSERT_EQ(gCanvas.FrameBuffer[i], 0);
    // Rows 100-119 of the picture land on screen rows 0-19.
    for (int c = 0; c < 160; ++c)
        gCanvas.ImageBank[100 * 160 + c] = 9;
    DrawImageAt(0, 0, -100, 0);
    EXPECT_EQ(At(0, 0), 9);
    EXPECT_EQ(At(0, 19), 5);
    EXPECT_EQ(At(0, 20), 0);
    // The key colour is skipped.
    ClearFrame();
    DrawImageAt(0, 0, 0, 5);
    EXPECT_EQ(At(0, 1), 0);
}

TEST_F(Canvas, SpriteClipping)
{
    MakeNumberedCell(1);
    const struct {
        int x, y;
        int column, row;  // canvas column and logical row to look at
        int expect;       // 1 + cell column shown there, 0 none
    } cases[] = {
        {-31, 10, 0, 10, 16}, {-31, 10, 1, 10, 16}, {-31, 10, 2, 10, 0},   {-5, 10, 0, 10, 3},
        {-4, 10, 0, 10, 3},   {-5, 10, 26, 10, 16}, {301, 10, 301, 11, 1}, {301, 10, 319, 11, 10},
        {0, -15, 0, 0, 1},    {0, 110, 4, 119, 3},
    };
    for (const auto& c : cases) {
        ClearFrame();
        DrawSprite(1, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
        EXPECT_EQ(At(c.column, c.row), c.expect)
            << "x " << c.x << " y " << c.y << " col " << c.column;
    }
    // Nothing at -32, and nothing spills onto the next line at the right edge.
    ClearFrame();
    DrawSprite(1, -32, 10);
    DrawSprite(1, 10, -16);
    DrawSprite(1, 320, 10);
    DrawSprite(1, 301, 10);
    for (int x = 0; x < 301; ++x)
        ASSERT_EQ(At(x, 11), 0);
    // At y = -15 only cell row 15 is drawn.
    ClearFrame();
    DrawSprite(1, 0, -15);
    EXPECT_EQ(At(2, 0), 2);
    EXPECT_EQ(At(2, 1), 0);
}

// A sprite cell drawn as plainly as possible: every cell pixel but the key colour onto
// canvas columns x + 2c and x + 2c + 1 (c counted backwards when mirrored), each kept only
// inside the canvas; a negative odd x moves one column right.
void ReferenceSprite(std::vector<uint8_t>& fb, uint16_t n, int x, int y, bool mirrored,
                     int silhouette)
{
    const long o = (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
    const uint8_t key = gCanvas.SpriteSheet[o];
    if (x < 0 && (x & 1))
        ++x;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const uint8_t v = gCanvas.SpriteSheet[o + r * 128 + c];
            const int row = y + r, column = x + 2 * (mirrored ? 15 - c : c);
            if (v == key || row < 0 || row >= 120)
                continue;
            for (int k = 0; k < 2; ++k)
                if (column + k >= 0 && column + k < kCanvasWidth)
                    fb[row * 2 * kCanvasWidth + column + k] =
                        static_cast<uint8_t>(silhouette >= 0 ? silhouette : v);
        }
}

TEST_F(Canvas, SpritesMatchThePlainDrawingAtEveryPosition)
{
    // A cell with key-coloured holes, so skipped and drawn pixels alternate.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            gCanvas.SpriteSheet[2 * 2048 + r * 128 + 16 + c] =
                static_cast<uint8_t>((r * 16 + c) % 7 == 3 ? 0 : 1 + (r * 5 + c) % 15);
    gCanvas.SpriteSheet[2 * 2048 + 16] = 0;  // the key: cell 17's top-left pixel
    const struct {
        const char* name;
        bool mirrored;
        int silhouette;  // colour, or -1 for the cell's own
    } modes[] = {{"plain", false, -1}, {"mirrored", true, -1}, {"silhouette", false, 12}};
    std::vector<uint8_t> expected(kCanvasBytes);
    for (const auto& mode : modes)
        for (int x = -33; x <= 321; ++x)
            for (int y : {-16, -7, 0, 50, 104, 110, 119, 120}) {
                std::fill(gCanvas.FrameBuffer, gCanvas.FrameBuffer + kCanvasBytes, 0xEE);
                std::fill(expected.begin(), expected.end(), 0xEE);
                if (x > -32 && x < 320 && y > -16 && y < 120)
                    ReferenceSprite(expected, 17, x, y, mode.mirrored, mode.silhouette);
                if (mode.silhouette >= 0)
                    DrawSilhouette(17, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                   static_cast<uint8_t>(mode.silhouette));
                else if (mode.mirrored)
                    DrawSpriteMirrored(17, static_cast<int16_t>(x), static_cast<int16_t>(y));
                else
                    DrawSprite(17, static_cast<int16_t>(x), static_cast<int16_t>(y));
                ASSERT_EQ(std::memcmp(gCanvas.FrameBuffer, expected.data(), kCanvasBytes), 0)
                    << mode.name << " x " << x << " y " << y;
            }
}

TEST_F(Canvas, MirroredSpriteRunsBackwards)
{
    MakeNumberedCell(1);
    DrawSpriteMirrored(1, 0, 0);
    EXPECT_EQ(At(0, 1), 16);
    EXPECT_EQ(At(1, 1), 16);
    EXPECT_EQ(At(30, 1), 1);
    EXPECT_EQ(At(31, 1), 1);
}

TEST_F(Canvas, KeyColourAndSilhouette)
{
    MakeNumberedCell(2);
    DrawSilhouette(2, 0, 0, 11);
    EXPECT_EQ(At(0, 0), 0);  // the key pixel
    EXPECT_EQ(At(2, 0), 11);
    EXPECT_EQ(At(31, 5), 11);
    // A cell of one colour draws nothing.
    ClearFrame();
    DrawSprite(3, 0, 0);
    for (int i = 0; i < kCanvasBytes; ++i)
        ASSERT_EQ(gCanvas.FrameBuffer[i], 0);
}

TEST_F(Canvas, NumbersBeyondTheStoresNeverReadOutside)
{
    std::memset(gCanvas.ImageBank, 4, sizeof gCanvas.ImageBank);
    std::memset(gCanvas.SpriteSheet, 4, sizeof gCanvas.SpriteSheet);
    gCanvas.SpriteSheet[0] = 0;
    for (uint16_t n : {4095, 4096, 8191, 65535}) {
        DrawSprite(n, 0, 0);
        DrawSpriteMirrored(n, 0, 0);
        DrawSilhouette(n, 0, 0, 1);
    }
    for (uint8_t n : {53, 54, 200, 255}) {
        DrawImage(n);
        DrawImageAt(n, 0, 0, 99);
    }
    // Picture 54 runs off the end of the store: its last pixels read as 0.
    DrawImage(54);
    EXPECT_EQ(At(0, 0), 4);
    EXPECT_EQ(At(319, 119), 0);
}

// File length -> bytes of the store that hold the file, and where the 0xFF fill ends.
TEST(Assets, BlockFillRule)
{
    const std::string root = MakeDataDir(false);
    gDataRoot = root;
    const struct {
        long length;
        long fillEnd;  // first store byte after the 0xFF fill (0 untouched after it)
    } cases[] = {
        {0, 19201},     {1, 19201},     {19200, 19201},
        {19201, 38402}, {19202, 38402}, {1048576 + 100, 1048576},
    };
    for (const auto& c : cases) {
        ResetCanvasState();
        {
            std::vector<uint8_t> bytes(static_cast<size_t>(c.length));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<uint8_t>(i % 251);
            FILE* f = std::fopen((root + "/data/screens.dat").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        LoadAssets();
        const long held = std::min<long>(c.length, kStoreBytes);
        for (long i = 0; i < held; ++i)
            ASSERT_EQ(gCanvas.ImageBank[i], i % 251) << c.length << " at " << i;
        for (long i = held; i < c.fillEnd; ++i)
            ASSERT_EQ(gCanvas.ImageBank[i], 0xFF) << c.length << " at " << i;
        for (long i = c.fillEnd; i < kStoreBytes; ++i)
            ASSERT_EQ(gCanvas.ImageBank[i], 0) << c.length << " at " << i;
    }
    // The sprite sheet reads in blocks of 16,385; an empty file leaves one block of 0xFF.
    ResetCanvasState();
    std::fclose(std::fopen((root + "/data/sprites.dat").c_str(), "wb"));
    LoadAssets();
    EXPECT_EQ(gCanvas.SpriteSheet[16384], 0xFF);
    EXPECT_EQ(gCanvas.SpriteSheet[16385], 0);
    // Missing files leave the stores at 0.
    ResetCanvasState();
    gDataRoot = root + "/nowhere";
    LoadAssets();
    EXPECT_EQ(gCanvas.ImageBank[0], 0);
    EXPECT_EQ(gCanvas.SpriteSheet[0], 0);
    gDataRoot.clear();
}

}  // namespace
