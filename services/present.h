// present.h -- palette, RGB565 conversion with persistence, and the frame's pacing.
#pragma once

void BuildPalette();
// The conversion alone: FrameBuffer through Palette and persistence into OutputBuffer.
void ConvertFrame();
// The portable form of the conversion (the one the handheld runs).
void ConvertFrameScalar();
// One particular form of the conversion; false (and nothing done) where the CPU lacks it.
enum class ConversionPath { kPortable, kAvx2, kAvx512 };
bool ConvertFrameWith(ConversionPath path);
// Waits until at least 40 ms have passed since the last frame's wait ended.
void PaceFrame();
