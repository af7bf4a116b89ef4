// contrast_measure.h -- how well drawn figures stand apart from what lies around them.
//
// Works on one frame at a time: the canvas as palette indices (even lines only, one row
// per logical row, 320 canvas columns) and, optionally, the picture as shown after the
// persistence filter (RGB565). Figures are laid into an owner map in drawing order, so a
// later figure covers an earlier one exactly as the blitter does. For each figure the
// tally collects:
//   - edge pairs: a visible figure pixel next to a background pixel (one logical pixel
//     left, right, up or down), their luma difference, and whether it reaches the
//     threshold (the share of outline pixels that differ from the background);
//   - body contrast: the mean luma of the figure's visible pixels against the mean luma
//     of the background within two logical pixels around it.
// Used by covert-contrast (tools/art/contrast.cpp); no part of the game.
#pragma once
#include <cstdint>
#include <vector>

namespace contrast {

constexpr int kWidth = 320;  // canvas columns
constexpr int kRows = 120;   // logical rows
constexpr int kNoOwner = -1;

// Rec. 601 luma, 0-255.
double Luma(int r, int g, int b);
// RGB565 expanded to 8 bits per channel, then luma.
double Luma565(uint16_t v);

// Which figure owns each canvas pixel (logical row, canvas column) and the colour it drew.
struct OwnerMap {
    std::vector<int> owner = std::vector<int>(kWidth * kRows, kNoOwner);
    std::vector<uint8_t> colour = std::vector<uint8_t>(kWidth * kRows, 0);
    void Clear();
};

// Lays cell `n` of a sprite sheet (128 pixels a row, 16 x 16 cells, top-left pixel the
// key) into the map for figure `id`, placed as the blitter places it: top-left at canvas
// column x and logical row y, each pixel two columns wide, negative odd x snapped right.
void LaySprite(OwnerMap& map, const uint8_t* sheet, long sheetBytes, uint16_t n, int x, int y,
               bool mirrored, int id);

struct Tally {
    uint64_t frames = 0;       // frames in which the figure had visible pixels
    uint64_t pixels = 0;       // visible figure pixels (canvas pixels)
    uint64_t pairs = 0;        // edge pairs
    double deltaSum = 0;       // summed luma difference of the edge pairs, palette
    uint64_t pairsRead = 0;    // pairs whose difference reaches the threshold, palette
    double shownDeltaSum = 0;  // the same on the shown picture
    uint64_t shownPairsRead = 0;
    double bodySum = 0;  // summed per-frame body contrast, palette
    double shownBodySum = 0;
    void Add(const Tally& other);
    double MeanDelta() const { return pairs ? deltaSum / pairs : 0; }
    double ReadShare() const { return pairs ? double(pairsRead) / pairs : 0; }
    double ShownMeanDelta() const { return pairs ? shownDeltaSum / pairs : 0; }
    double ShownReadShare() const { return pairs ? double(shownPairsRead) / pairs : 0; }
    double MeanBody() const { return frames ? bodySum / frames : 0; }
    double ShownMeanBody() const { return frames ? shownBodySum / frames : 0; }
};

// Measures figure `id` in one frame and adds it to `tally`. `canvas` is the full 320 x 240
// FrameBuffer (even lines are read), `palette` 256 RGB entries, `shown` the 320 x 240
// RGB565 picture or null. A figure pixel is visible where the canvas still holds the colour
// the figure drew there; background pixels are those no figure owns.
void MeasureFigure(const OwnerMap& map, int id, const uint8_t* canvas, const uint8_t (*palette)[3],
                   const uint16_t* shown, double threshold, Tally& tally);

}  // namespace contrast
