// screenshot.h -- writes an RGB565 picture as a PNG (each channel expanded to 8 bits).
// Used by F12 in the window and by the automation interface's --screenshot.
#pragma once
#include <cstdint>
#include <string>

bool WriteRgb565Png(const std::string& path, const uint16_t* pixels, int width, int height);
