// text.cpp -- DrawText.
#include "gfx/text.h"

#include "gfx/canvas.h"
#include "gfx/random.h"

// Draws nothing; the void casts only silence unused-parameter warnings.
void DrawText(int16_t x, int16_t y, uint8_t colour, const char* line)
{
    (void)x; (void)y; (void)colour; (void)line;
}
