// screenshot.h -- writes an RGB565 picture as a PNG (each channel expanded to 8 bits).
// Used by F12 in the window and by the automation interface's --screenshot.
#pragma once
#include <cstdint>
#include <string>

// False when the file cannot be written whole; then `errorNumber` (if given) holds the
// system's reason, and a regular file begun under `path` is removed again.
bool WriteRgb565Png(const std::string& path, const uint16_t* pixels, int width, int height,
                    int* errorNumber = nullptr);

// One past the highest N of the files "covert-N.png" in `dir` (1 when there are none),
// the number of the next F12 screenshot. N is read as at most 18 decimal digits; other
// names are passed over, so no name can make the count wrap.
uint64_t NextScreenshotNumber(const std::string& dir);
