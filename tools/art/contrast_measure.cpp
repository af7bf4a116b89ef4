// contrast_measure.cpp -- edge and body contrast of drawn figures (see contrast_measure.h).
#include "contrast_measure.h"

#include <algorithm>
#include <cmath>

namespace contrast {

namespace {

// Measures how far a drawn figure stands out in luma from the background. LaySprite paints figures
// into the OwnerMap, and MeasureFigure then compares that map with the finished canvas, one figure
// per call, adding its findings to a Tally. A Tally holds raw sums and counts, so Add can merge
// results and means are divided out only when read. Clear the map before laying the next frame, or
// the old owners stay in it.
constexpr int kRing = 2;  // logical pixels around a figure that count as its surroundings

inline int At(int row, int col)
{
    return row * kWidth + col;
}

}  // namespace

double Luma(int r, int g, int b)
{
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

double Luma565(uint16_t v)
{
    // Repeating the top bits in the low ones stretches each channel to the full range: 31 becomes
    // 248 | 7 = 255, where a plain shift would stop at 248.
    const int r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
    return Luma((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2));
}

void OwnerMap::Clear()
{
    std::fill(owner.begin(), owner.end(), kNoOwner);
    std::fill(colour.begin(), colour.end(), 0);
}

void LaySprite(OwnerMap& map, const uint8_t* sheet, long sheetBytes, uint16_t n, int x, int y,
               bool mirrored, int id)
{
    // Eight cells of 16 pixels fill a sheet row, and a row of cells takes 16 * 128 = 2048 bytes:
    // cell 10 starts at 2 * 16 + 2048 = 2080.
    const long o = (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
    // Tests the cell's last byte, so a cell that runs past the sheet is left out whole.
    if (o + 15 * 128 + 15 >= sheetBytes)
        return;
    const uint8_t key = sheet[o];
    if (x < 0 && (x & 1))
        ++x;
    for (int r = 0; r < 16; ++r) {
        const int row = y + r;
        if (row < 0 || row >= kRows)
            continue;
        for (int s = 0; s < 16; ++s) {
            const uint8_t v = sheet[o + r * 128 + s];
            if (v == key)
                continue;
            const int col = x + 2 * (mirrored ? 15 - s : s);
            for (int half = 0; half < 2; ++half) {
                const int c = col + half;
                // Each half is clipped by itself: a pixel at column 319 keeps its left half and
                // loses the right.
                if (c < 0 || c >= kWidth)
                    continue;
                map.owner[At(row, c)] = id;
                // The raw sheet byte is kept because MeasureFigure compares it with the canvas's
                // palette index.
                map.colour[At(row, c)] = v;
            }
        }
    }
}

// Scans the map three times: for the visible pixels and their box, for edge pairs inside that box,
// and for the background ring around it.
void MeasureFigure(const OwnerMap& map, int id, const uint8_t* canvas, const uint8_t (*palette)[3],
                   const uint16_t* shown, double threshold, Tally& tally)
{
    auto paletteLuma = [&](int row, int col) {
        const uint8_t* rgb = palette[canvas[2 * row * kWidth + col]];
        return Luma(rgb[0], rgb[1], rgb[2]);
    };
    auto shownLuma = [&](int row, int col) { return Luma565(shown[2 * row * kWidth + col]); };
    auto visible = [&](int i, int row, int col) {
        // A pixel painted over later by something outside the map fails this test, yet keeps its
        // owner, so it counts as neither figure nor background.
        return map.owner[i] == id && canvas[2 * row * kWidth + col] == map.colour[i];
    };

    // Visible pixels and their bounding box.
    uint64_t pixels = 0;
    double figureSum = 0, shownFigureSum = 0;
    // The box starts inside out, so the first visible pixel sets all four sides.
    int top = kRows, bottom = -1, left = kWidth, right = -1;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kWidth; ++col) {
            const int i = At(row, col);
            if (!visible(i, row, col))
                continue;
            ++pixels;
            figureSum += paletteLuma(row, col);
            if (shown)
                shownFigureSum += shownLuma(row, col);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            left = std::min(left, col);
            right = std::max(right, col);
        }
    // Leaves before the tally is touched, which also keeps the divisions by pixels below from
    // dividing by zero.
    if (pixels == 0)
        return;

    // Edge pairs: one logical pixel is two canvas columns wide and one row high.
    static const int kSteps[4][2] = {{0, -2}, {0, 2}, {-1, 0}, {1, 0}};
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col) {
            const int i = At(row, col);
            if (!visible(i, row, col))
                continue;
            // Both canvas columns of a logical pixel are visited, so a lone logical pixel on open
            // background yields eight pairs, two per side.
            for (const auto& step : kSteps) {
                const int r = row + step[0], c = col + step[1];
                if (r < 0 || r >= kRows || c < 0 || c >= kWidth || map.owner[At(r, c)] != kNoOwner)
                    continue;
                const double d = std::fabs(paletteLuma(row, col) - paletteLuma(r, c));
                ++tally.pairs;
                tally.deltaSum += d;
                if (d >= threshold)
                    ++tally.pairsRead;
                if (shown) {
                    const double sd = std::fabs(shownLuma(row, col) - shownLuma(r, c));
                    tally.shownDeltaSum += sd;
                    if (sd >= threshold)
                        ++tally.shownPairsRead;
                }
            }
        }

    // Body against its surroundings: background pixels within the ring of any visible pixel.
    uint64_t ringPixels = 0;
    double ringSum = 0, shownRingSum = 0;
    // The column margin is doubled because a logical pixel is two columns wide: left 10 gives c0 =
    // 6, while top 1 is clamped to r0 = 0.
    const int r0 = std::max(0, top - kRing), r1 = std::min(kRows - 1, bottom + kRing);
    const int c0 = std::max(0, left - 2 * kRing), c1 = std::min(kWidth - 1, right + 2 * kRing);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            if (map.owner[At(row, col)] != kNoOwner)
                continue;
            bool near = false;
            // The window is a rectangle, so diagonal neighbours count too. The search ends at the
            // first hit, and each background pixel enters the ring once.
            for (int r = std::max(0, row - kRing); r <= std::min(kRows - 1, row + kRing) && !near;
                 ++r)
                for (int c = std::max(0, col - 2 * kRing);
                     c <= std::min(kWidth - 1, col + 2 * kRing) && !near; ++c)
                    near = visible(At(r, c), r, c);
            if (!near)
                continue;
            ++ringPixels;
            ringSum += paletteLuma(row, col);
            if (shown)
                shownRingSum += shownLuma(row, col);
        }

    ++tally.frames;
    tally.pixels += pixels;
    if (ringPixels) {
        // The absolute value is taken per frame, so a frame 30 lighter and one 30 darker add up to
        // 60 instead of cancelling.
        tally.bodySum += std::fabs(figureSum / pixels - ringSum / ringPixels);
        if (shown)
            tally.shownBodySum += std::fabs(shownFigureSum / pixels - shownRingSum / ringPixels);
    }
}

void Tally::Add(const Tally& o)
{
    frames += o.frames;
    pixels += o.pixels;
    pairs += o.pairs;
    deltaSum += o.deltaSum;
    pairsRead += o.pairsRead;
    shownDeltaSum += o.shownDeltaSum;
    shownPairsRead += o.shownPairsRead;
    bodySum += o.bodySum;
    shownBodySum += o.shownBodySum;
}

}  // namespace contrast
