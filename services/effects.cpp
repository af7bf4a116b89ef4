// effects.cpp -- ApplyScreenEffects, the last drawing step of every frame: the volume
// indicator, the rare magnification glitch, the derived odd scanlines and two flicker
// lines. Addresses the FrameBuffer in canvas lines 0-239; all byte arithmetic wraps.
#include "services/effects.h"

#include <cstdint>

#include "services/canvas.h"
#include "services/random.h"
#include "services/state.h"

namespace {

constexpr uint8_t kBarColour = 10;
constexpr uint8_t kBankOffset = 16;  // base colour k has its scanline version at k + 16
constexpr int kLastLogicalRow = 119;

inline uint8_t* Line(int canvasLine)
{
    return &gCanvas.FrameBuffer[canvasLine * kCanvasWidth];
}

// Canvas lines a word (four pixels) at a time; lines start word-aligned.
constexpr int kLineWords = kCanvasWidth / 4;
static_assert(kCanvasWidth % 4 == 0, "whole words a line");

// Adds the byte `delta` to each of the four bytes of `w`, each wrapping on its own: the
// low seven bits are added with room for their carry, the top bit is added by exclusive or.
inline uint32_t AddToEachByte(uint32_t w, uint8_t delta)
{
    const uint32_t k = 0x01010101u * delta;
    return ((w & 0x7F7F7F7Fu) + (k & 0x7F7F7F7Fu)) ^ ((w ^ k) & 0x80808080u);
}

// One bar pixel; columns outside the canvas are dropped (Volume never leaves 0-127,
// but a byte could hold more).
inline void BarPixel(int canvasLine, int column)
{
    if (column >= 0 && column < kCanvasWidth)
        Line(canvasLine)[column] = kBarColour;
}

void BarSpan(int canvasLine, int first, int last)
{
    for (int c = first; c <= last; ++c)
        BarPixel(canvasLine, c);
}

void DrawVolumeIndicator()
{
    const int v = gInput.Volume;
    for (int line = 198; line <= 208; line += 2)  // end mark
        BarPixel(line, 296);
    BarSpan(196, 296 - 2 * v, 295);  // top line, ending at the mark
    BarSpan(210, 169 - v, 168 + v);  // bottom line, centred on 168/169
    BarPixel(200, 34);               // wedge, widening downwards
    BarSpan(202, 32, 34);
    BarSpan(204, 31, 34);
    BarSpan(206, 29, 34);
    if (v != 0) {
        for (int i = 0; i <= v / 4; ++i)
            for (int line = 200; line <= 206; line += 2)
                BarSpan(line, 40 + 8 * i, 42 + 8 * i);
    }
}

// Shows the 160-column, 60-row area at (sx, sy) twice as large over the whole screen,
// written into the even columns of the even lines in place, so later reads see earlier
// writes. Source rows past the canvas repeat its last logical row.
void Magnify(int sx, int sy)
{
    for (int i = 0; i < 120; ++i) {
        int sourceRow = sy + i / 2;
        if (sourceRow > kLastLogicalRow)
            sourceRow = kLastLogicalRow;
        uint8_t* dst = Line(2 * i);
        const uint8_t* src = Line(2 * sourceRow) + sx;
        for (int k = 0; k < 160; ++k)
            dst[2 * k] = src[k];
    }
}

void GlitchStripes(uint8_t colour)
{
    for (int line = 0; line <= 174; line += 6) {
        uint8_t* dst = Line(line);
        for (int c = 1; c < kCanvasWidth; c += 2)
            dst[c] = colour;
    }
}

void DeriveScanlines()
{
    static_assert(kLineWords % 4 == 0, "whole steps of four words a line");
    for (int y = 1; y < kCanvasHeight; y += 2) {
        const AliasWord* above = reinterpret_cast<const AliasWord*>(Line(y - 1));
        AliasWord* dst = reinterpret_cast<AliasWord*>(Line(y));
        for (int x = 0; x < kLineWords; x += 4) {
            dst[x] = AddToEachByte(above[x], kBankOffset);
            dst[x + 1] = AddToEachByte(above[x + 1], kBankOffset);
            dst[x + 2] = AddToEachByte(above[x + 2], kBankOffset);
            dst[x + 3] = AddToEachByte(above[x + 3], kBankOffset);
        }
    }
}

void ShiftLine(int canvasLine, int delta)
{
    AliasWord* dst = reinterpret_cast<AliasWord*>(Line(canvasLine));
    for (int x = 0; x < kLineWords; ++x)
        dst[x] = AddToEachByte(dst[x], static_cast<uint8_t>(delta));
}

}  // namespace

void ApplyScreenEffects()
{
    if (gInput.VolumeBarCountdown != 0)
        DrawVolumeIndicator();

    // Random draws in a fixed order: g, then (a, b, stripe bit, [colour]) on a glitch,
    // then p and q.
    if (RandomBits(7) == 0) {
        const uint8_t a = RandomBits(7);
        const uint8_t b = RandomBits(7);
        Magnify(159 * a / 128, 119 * b / 128);
        if (RandomBits(1) == 0) {
            const uint8_t colour = RandomBits(4);
            GlitchStripes(colour);
        }
    }

    DeriveScanlines();

    const uint8_t p = RandomBits(6);
    ShiftLine(2 * p, kBankOffset);  // one even line into the second bank
    const uint8_t q = RandomBits(6);
    ShiftLine(239 - 2 * q, -kBankOffset);  // one odd line back into the first
}
