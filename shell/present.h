// present.h -- palette, RGB565 conversion with persistence, and frame presentation.
#pragma once

void BuildPalette();
// The conversion alone: FrameBuffer through Palette and persistence into OutputBuffer.
void ConvertFrame();
// The portable form of the conversion (the one the handheld runs).
void ConvertFrameScalar();
void PresentFrame();
