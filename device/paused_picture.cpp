// paused_picture.cpp -- the pause screen: the frame at half brightness, a dark band across
// the middle, and two lines of block letters.
#include "device/paused_picture.h"

#include <cstring>

namespace {

// 5x7 letters, one row a byte, bit 4 the leftmost pixel: only those the two lines need.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
};

constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kBand = 0x0843;  // a very dark blue-grey

const uint8_t* GlyphRows(char c)
{
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return g.rows;
    return nullptr;  // a space
}

// One line of text centred across the picture, its top at `top`, each letter pixel a
// `size` x `size` square, a letter 6 pixels wide with its gap.
void DrawLine(uint16_t* out, const char* text, int top, int size)
{
    const int width = static_cast<int>(std::strlen(text)) * 6 * size - size;
    int x = (kScreenWidth - width) / 2;
    for (const char* c = text; *c; ++c, x += 6 * size) {
        const uint8_t* rows = GlyphRows(*c);
        if (!rows)
            continue;
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (rows[gy] & (0x10 >> gx))
                    for (int dy = 0; dy < size; ++dy)
                        for (int dx = 0; dx < size; ++dx)
                            out[(top + gy * size + dy) * kScreenWidth + x + gx * size + dx] =
                                kWhite;
    }
}

}  // namespace

void DrawPausedPicture(const uint16_t* frame, uint16_t* out)
{
    // Half of each of red, green and blue: drop each one's lowest bit, then shift.
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
        out[i] = static_cast<uint16_t>((frame[i] >> 1) & 0x7BEF);
    const int bandTop = 84, bandBottom = 156;
    for (int y = bandTop; y < bandBottom; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            out[y * kScreenWidth + x] = kBand;
    DrawLine(out, "PAUSED", 94, 4);
    DrawLine(out, "PRESS A KEY", 134, 2);
}
