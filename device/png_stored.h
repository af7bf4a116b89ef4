// png_stored.h -- RGB565 pictures as PNG files without libpng: the image data in stored
// (uncompressed) deflate blocks. The browser build writes its screenshots this way.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The whole PNG file of the picture, each channel expanded to 8 bits as screenshots are.
std::vector<uint8_t> StoredRgb565Png(const uint16_t* pixels, int width, int height);
// Writes a whole PNG file made in memory; false with the reason in errorNumber when it
// cannot be written whole, and then no half file stays under the name. Both PNG writers
// end here.
bool WritePngFile(const std::string& path, const std::vector<uint8_t>& png, int* errorNumber);
// False when the file cannot be written whole, as WriteRgb565Png (device/screenshot.h).
bool WriteStoredRgb565Png(const std::string& path, const uint16_t* pixels, int width, int height,
                          int* errorNumber = nullptr);
