// text.cpp -- DrawText: one 16-character line as glyph silhouettes, with the random
// jump of the whole line and the one-frame corruption of single characters.
#include "services/text.h"

#include "services/canvas.h"
#include "services/random.h"

namespace {

constexpr int kLineLength = 16;
constexpr int kAdvance = 18;         // canvas columns per character position
constexpr uint16_t kFontFirst = 64;  // sprite of code 0

// The font is a 16 x 8 grid of codes split into two 8 x 8 blocks of sheet cells:
// codes with bit 3 clear in sprites 64-127, bit 3 set in 128-191.
uint16_t GlyphSprite(uint8_t code)
{
    return static_cast<uint16_t>(kFontFirst + (code & 7) + 8 * (code / 16) + 64 * ((code / 8) & 1));
}

}  // namespace

void DrawText(int16_t x, int16_t y, uint8_t colour, const char* line)
{
    int left = x;
    int top = y;
    if (RandomBits(7) == 0) {  // the line jumps right and down for this frame
        left += 10;
        top += 5;
    }
    for (int i = 0; i < kLineLength; ++i) {
        uint8_t code = static_cast<uint8_t>(line[i]);
        if (code == ' ')
            continue;  // blanks cost no draw but keep their place
        if (RandomBits(6) == 0)
            code = RandomBits(6);  // a miswritten glyph from codes 0-63, blank included
        DrawSilhouette(GlyphSprite(code), static_cast<int16_t>(left + kAdvance * i),
                       static_cast<int16_t>(top), colour);
    }
}
