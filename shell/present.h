// present.h -- palette, RGB565 conversion with persistence, and frame presentation.
#pragma once

void BuildPalette();
// The conversion alone: FrameBuffer through Palette and persistence into OutputBuffer.
void ConvertFrame();
void PresentFrame();
