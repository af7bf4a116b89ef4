// art_png.h -- indexed picture files for the art tools: the 16-colour palette,
// reading a PNG into palette indices and writing RGB sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

// The 16 base colours the game shows on even canvas lines, and their scanline
// versions (index + 16) on odd lines.
extern const uint32_t kBaseColours[16];
extern const uint32_t kScanlineColours[16];

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // row-major palette indices
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads a palette PNG (indices are taken as they are) or an RGB/RGBA PNG (each
// colour must be one of the 16 base colours). Any index above 15, unknown RGB
// colour or unreadable file makes the call fail with a message naming the file
// and the first bad pixel.
bool ReadIndexedPng(const std::string& path, IndexedImage* out, std::string* error);

// Writes a palette PNG using the 16 base colours.
bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string* error);

// Writes an 8-bit RGB PNG; rgb holds 3 bytes per pixel, row-major.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                 std::string* error);

}  // namespace art
