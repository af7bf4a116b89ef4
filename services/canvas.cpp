// canvas.cpp -- asset loading and the six blitters. Coordinates: x in canvas columns,
// y in logical rows (canvas line 2y); every blitter writes even lines only.
#include "services/canvas.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/renew.h"
#include "services/datafile.h"

CanvasState gCanvas;

namespace {

// Fills `store` from the file in blocks of `blockReads` single-byte reads. The block in
// which the file ends is completed with 0xFF (the end-of-file value as a byte). A file
// that cannot be opened leaves the store as it is; the game runs on, but one line says
// which path was tried, since a black game with no word is a puzzle.
void LoadStore(const char* path, uint8_t* store, int blockReads, const char* without)
{
    std::string why;
    FILE* f = OpenDataFile(path, why);
    if (!f) {
        std::fprintf(stderr, "covert: cannot open '%s': %s; %s\n", DataPath(path).c_str(),
                     why.c_str(), without);
        return;
    }
    int pos = 0;
    while (pos < kStoreBytes && !std::feof(f)) {
        for (int i = 0; i < blockReads && pos < kStoreBytes; ++i)
            store[pos++] = static_cast<uint8_t>(std::fgetc(f));
    }
    std::fclose(f);
}

inline uint8_t ImagePixel(uint8_t n, int r, int c)
{
    const long at = static_cast<long>(n) * kImageBytes + r * 160 + c;
    return at < kStoreBytes ? gCanvas.ImageBank[at] : 0;
}

inline long CellOffset(uint16_t n)
{
    return (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
}

constexpr uint16_t kLastCell = 4095;  // cells above lie wholly outside the sheet

// The rows of a cell: destination column d covers canvas columns x + 2d and x + 2d + 1;
// columns dFirst to dLast wholly inside the canvas are drawn without checks, and a cell
// cut by the right edge at an odd x draws its column `edge` into canvas column 319 only.
template <bool Mirrored, bool Silhouette>
void BlitRows(long o, int x, int y, int rowFirst, int rowEnd, int dFirst, int dLast, int edge,
              uint8_t colour)
{
    const uint8_t key = gCanvas.SpriteSheet[o];
    for (int row = rowFirst; row < rowEnd; ++row) {
        const uint8_t* src = &gCanvas.SpriteSheet[o + (row - y) * kSheetWidth];
        uint8_t* line = &gCanvas.FrameBuffer[row * 2 * kCanvasWidth];
        auto column = [&](int d) {
            const uint8_t v = src[Mirrored ? 15 - d : d];
            if (v != key) {
                line[x + 2 * d] = Silhouette ? colour : v;
                line[x + 2 * d + 1] = Silhouette ? colour : v;
            }
        };
        if (dFirst == 0 && dLast == 15) {
            // A whole cell row (the usual case), unrolled.
#pragma GCC unroll 16
            for (int d = 0; d < 16; ++d)
                column(d);
        } else {
            for (int d = dFirst; d <= dLast; ++d)
                column(d);
        }
        if (edge >= 0) {
            const uint8_t v = src[Mirrored ? 15 - edge : edge];
            if (v != key)
                line[kCanvasWidth - 1] = Silhouette ? colour : v;
        }
    }
}

// Shared body of the sprite blitters. `mirrored` runs the cell columns backwards;
// `silhouette` paints `colour` instead of the cell's own pixels.
void BlitCell(uint16_t n, int x, int y, bool mirrored, bool silhouette, uint8_t colour)
{
    if (n > kLastCell)
        return;
    const long o = CellOffset(n);
    if (x < 0 && (x & 1))
        ++x;  // negative odd positions snap to the even column to their right
    const int rowFirst = std::max(y, 0);
    const int rowEnd = std::min(y + 16, 120);
    // x is even where it is negative, so only the right edge can cut a column pair.
    const int dFirst = x < 0 ? -x / 2 : 0;
    const int dLast = x <= kCanvasWidth - 2 ? std::min(15, (kCanvasWidth - 2 - x) / 2) : -1;
    const int edge =
        (x & 1) && dLast + 1 <= 15 && x + 2 * (dLast + 1) == kCanvasWidth - 1 ? dLast + 1 : -1;
    if (silhouette && mirrored)
        BlitRows<true, true>(o, x, y, rowFirst, rowEnd, dFirst, dLast, edge, colour);
    else if (silhouette)
        BlitRows<false, true>(o, x, y, rowFirst, rowEnd, dFirst, dLast, edge, colour);
    else if (mirrored)
        BlitRows<true, false>(o, x, y, rowFirst, rowEnd, dFirst, dLast, edge, colour);
    else
        BlitRows<false, false>(o, x, y, rowFirst, rowEnd, dFirst, dLast, edge, colour);
}

}  // namespace

void LoadAssets()
{
    LoadStore("data/screens.dat", gCanvas.ImageBank, 19201, "the pictures stay black");
    LoadStore("data/sprites.dat", gCanvas.SpriteSheet, 16385, "no sprites or text are drawn");
}

void ClearFrame()
{
    std::memset(gCanvas.FrameBuffer, 0, sizeof gCanvas.FrameBuffer);
}

void DrawImage(uint8_t n)
{
    for (int r = 0; r < 120; ++r) {
        uint8_t* line = &gCanvas.FrameBuffer[r * 2 * kCanvasWidth];
        for (int c = 0; c < 160; ++c) {
            const uint8_t v = ImagePixel(n, r, c);
            line[2 * c] = v;
            line[2 * c + 1] = v;
        }
    }
}

void DrawImageAt(uint8_t n, int16_t x, int16_t y, uint8_t key)
{
    const int rFirst = std::max(0, -static_cast<int>(y));
    const int rEnd = std::min(120, 120 - static_cast<int>(y));
    for (int r = rFirst; r < rEnd; ++r) {
        uint8_t* line = &gCanvas.FrameBuffer[(y + r) * 2 * kCanvasWidth];
        for (int c = 0; c < 160; ++c) {
            const uint8_t v = ImagePixel(n, r, c);
            if (v == key)
                continue;
            const int cx = x + 2 * c;
            if (cx >= 0 && cx < kCanvasWidth)
                line[cx] = v;
            if (cx + 1 >= 0 && cx + 1 < kCanvasWidth)
                line[cx + 1] = v;
        }
    }
}

void DrawSprite(uint16_t n, int16_t x, int16_t y)
{
    if (x >= 320 || x <= -32 || y >= 120 || y <= -16)
        return;
    BlitCell(n, x, y, false, false, 0);
}

void DrawSpriteMirrored(uint16_t n, int16_t x, int16_t y)
{
    if (x >= 320 || x <= -32 || y >= 120 || y <= -16)
        return;
    BlitCell(n, x, y, true, false, 0);
}

void DrawSilhouette(uint16_t n, int16_t x, int16_t y, uint8_t colour)
{
    // Left of the canvas a glyph is clipped like a sprite.
    if (x >= 320 || x <= -32 || y >= 120 || y <= -16)
        return;
    BlitCell(n, x, y, false, true, colour);
}

void ResetCanvasState()
{
    Renew(gCanvas);
}
