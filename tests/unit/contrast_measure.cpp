// The contrast measure of tools/art: which pixels count as a figure's edge and its
// surroundings, on small hand-made sheets and canvases.
#include "contrast_measure.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using contrast::OwnerMap;
using contrast::Tally;

constexpr uint8_t kKey = 13;

// A sheet whose cell 0 holds `art` (rows of '.' for the key and hex digits for colours)
// at its top-left corner.
std::vector<uint8_t> Sheet(const std::vector<const char*>& art)
{
    std::vector<uint8_t> sheet(128 * 16, kKey);
    for (size_t r = 0; r < art.size(); ++r)
        for (size_t c = 0; art[r][c]; ++c)
            if (art[r][c] != '.')
                sheet[r * 128 + c] =
                    static_cast<uint8_t>(std::stoi(std::string(1, art[r][c]), nullptr, 16));
    sheet[0] = kKey;
    return sheet;
}

struct Frame {
    std::vector<uint8_t> canvas = std::vector<uint8_t>(320 * 240, 0);
    uint8_t palette[256][3] = {};
    Frame()
    {
        const uint8_t grey[16] = {0, 0, 0, 0, 0, 0, 0, 170, 85, 0, 0, 0, 0, 0, 0, 255};
        for (int i = 0; i < 16; ++i)
            palette[i][0] = palette[i][1] = palette[i][2] = grey[i];
    }
    void Fill(uint8_t colour) { std::fill(canvas.begin(), canvas.end(), colour); }
    // Draws what the owner map says each figure drew, as the blitter would have.
    void Draw(const OwnerMap& map)
    {
        for (int row = 0; row < 120; ++row)
            for (int col = 0; col < 320; ++col)
                if (map.owner[row * 320 + col] != contrast::kNoOwner)
                    canvas[2 * row * 320 + col] = map.colour[row * 320 + col];
    }
};

// A 3x3 white block ringed in black, 5x5 in all, with the key around it.
const std::vector<const char*> kRinged = {".......", ".00000", ".0fff0",
                                          ".0fff0",  ".0fff0", ".00000"};

TEST(ContrastMeasure, OutlineAgainstBackgroundTable)
{
    struct Case {
        uint8_t background;
        double meanDelta;
        double readShare;
    };
    // The outline is black: on black it vanishes, on grey it differs by 85, on white by 255.
    const Case cases[] = {{0, 0, 0}, {8, 85, 1}, {15, 255, 1}};
    const std::vector<uint8_t> sheet = Sheet(kRinged);
    for (const Case& c : cases) {
        OwnerMap map;
        contrast::LaySprite(map, sheet.data(), long(sheet.size()), 0, 40, 10, false, 0);
        Frame frame;
        frame.Fill(c.background);
        frame.Draw(map);
        Tally t;
        contrast::MeasureFigure(map, 0, frame.canvas.data(), frame.palette, nullptr, 40, t);
        // 25 logical pixels, two canvas columns each.
        EXPECT_EQ(t.pixels, 50u) << int(c.background);
        // Each canvas pixel of the outline meets the background once per open side: the
        // top and bottom rows 2 x 5 x 2 times, the side columns 2 x 5 x 2 times.
        EXPECT_EQ(t.pairs, 40u) << int(c.background);
        EXPECT_NEAR(t.MeanDelta(), c.meanDelta, 1e-9) << int(c.background);
        EXPECT_NEAR(t.ReadShare(), c.readShare, 1e-9) << int(c.background);
        EXPECT_EQ(t.frames, 1u);
    }
}

TEST(ContrastMeasure, CoveredPixelsAndOtherFiguresAreNeitherFigureNorBackground)
{
    const std::vector<uint8_t> sheet = Sheet(kRinged);
    OwnerMap map;
    // Figure 1 is drawn after figure 0, two logical pixels to its right: it hides part of
    // figure 0, and where they meet figure 0's edge has no background.
    contrast::LaySprite(map, sheet.data(), long(sheet.size()), 0, 40, 10, false, 0);
    contrast::LaySprite(map, sheet.data(), long(sheet.size()), 0, 44, 10, false, 1);
    Frame frame;
    frame.Fill(15);
    frame.Draw(map);
    // Something drawn later (a caption letter) over one of figure 0's visible pixels.
    frame.canvas[2 * 11 * 320 + 42] = 7;
    Tally t;
    contrast::MeasureFigure(map, 0, frame.canvas.data(), frame.palette, nullptr, 40, t);
    // Figure 0 keeps its two left columns (5 rows x 2 logical pixels x 2 canvas columns),
    // less the covered canvas pixel.
    EXPECT_EQ(t.pixels, 19u);
    // Only pairs with the white background count, and every one of them is black on white.
    EXPECT_GT(t.pairs, 0u);
    EXPECT_NEAR(t.MeanDelta(), 255, 1e-9);
}

TEST(ContrastMeasure, MirroredAndSnappedPlacementFollowsTheBlitter)
{
    // One pixel at cell column 3: mirrored it lands at cell column 12; a negative odd x
    // snaps to the even column on its right.
    const std::vector<uint8_t> sheet = Sheet({"....", "...8"});
    struct Case {
        int x;
        bool mirrored;
        int firstColumn;
    };
    const Case cases[] = {{10, false, 16}, {10, true, 34}, {-5, false, 2}, {-5, true, 20}};
    for (const Case& c : cases) {
        OwnerMap map;
        contrast::LaySprite(map, sheet.data(), long(sheet.size()), 0, c.x, 3, c.mirrored, 0);
        std::vector<int> columns;
        for (int col = 0; col < 320; ++col)
            if (map.owner[4 * 320 + col] == 0)
                columns.push_back(col);
        std::vector<int> expected;
        expected = {c.firstColumn, c.firstColumn + 1};
        EXPECT_EQ(columns, expected) << c.x << (c.mirrored ? " mirrored" : "");
    }
}

TEST(ContrastMeasure, ShownPictureIsMeasuredApartFromThePalette)
{
    const std::vector<uint8_t> sheet = Sheet(kRinged);
    OwnerMap map;
    contrast::LaySprite(map, sheet.data(), long(sheet.size()), 0, 40, 10, false, 0);
    Frame frame;
    frame.Fill(15);
    frame.Draw(map);
    // As shown, the trail has left the figure's outline mid grey: the edge reads weaker.
    std::vector<uint16_t> shown(320 * 240, 0xFFFF);
    for (int row = 0; row < 120; ++row)
        for (int col = 0; col < 320; ++col)
            if (map.owner[row * 320 + col] == 0)
                shown[2 * row * 320 + col] = map.colour[row * 320 + col] == 0 ? 0x8410 : 0xFFFF;
    Tally t;
    contrast::MeasureFigure(map, 0, frame.canvas.data(), frame.palette, shown.data(), 40, t);
    EXPECT_NEAR(t.MeanDelta(), 255, 1e-9);
    EXPECT_NEAR(t.ShownMeanDelta(), 255 - contrast::Luma565(0x8410), 1e-9);
    EXPECT_GT(t.ShownMeanDelta(), 100);
    EXPECT_LT(t.ShownMeanBody(), t.MeanBody());
}

}  // namespace
