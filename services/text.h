// text.h -- 16-character text lines drawn as glyph silhouettes, with random jitter.
#pragma once
#include <cstdint>

// Draws the 16 characters at `line` (no terminator is read) at canvas x, logical row y.
void DrawText(int16_t x, int16_t y, uint8_t colour, const char* line);
