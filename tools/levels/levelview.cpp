// levelview.cpp -- renders a level file as a PNG strip for review: every map column,
// the foreground over the near and far layers as the game composes them, markers overlaid.
//
// Usage: covert-levelview LEVEL.dat OUT.png [options]
//   --from C --to C   only map columns C..C-1 (default the whole 2000)
//   --scale S         S x S image pixels per cell (default 1)
//   --no-markers      leave the markers out
//   --codes           show tile codes instead of colours (solid red, hard grey, breakable
//                     orange, scenery green, open black)
//   --layer near|far  the raw background layer alone
//   --camera X        one screen (160 columns) as the game shows it at CameraX = X
// The strip is a row of whole screens: columns 0-159 as seen with the view's left edge at
// column 0, 160-319 at 160, and so on (the last screen at 1840), so the parallax layers
// appear within each screen exactly as the game composes them.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tool_input.h"
#include "level_format.h"

using namespace levels;

namespace {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

struct Image {
    int width, height;
    std::vector<uint8_t> rgb;
    Image(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
    void Set(int x, int y, uint32_t colour)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        rgb[i] = colour >> 16;
        rgb[i + 1] = (colour >> 8) & 255;
        rgb[i + 2] = colour & 255;
    }
};

// The colour the game shows at map cell (column, row) with the view's left edge at map column m.
uint8_t Composed(const LevelGrids& g, int column, int row, int m)
{
    uint8_t code = g.codes[row * kMapWidth + column];
    if (code > 10)
        return g.foreground[row * kMapWidth + column];
    int k = column - m;
    int nearColumn = m * 1000 / 2875 + k;
    int farColumn = m / 46 + k;
    uint8_t colour = g.nearLayer[row * kNearWidth + nearColumn];
    if (colour == 10)
        colour = g.farLayer[row * kFarWidth + farColumn];
    return colour;
}

uint32_t CodeColour(uint8_t code)
{
    switch (code) {
    case 11:
    case 14: return 0x208020;
    case 12: return 0xE08020;
    case 13: return 0xC03030;
    case 15: return 0x909090;
    default: return 0x000000;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const usage =
        "usage: covert-levelview LEVEL.dat OUT.png [--from C] [--to C] [--scale S] [--no-markers] "
        "[--codes] [--layer near|far]\n";
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc < 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    int from = 0, to = kMapWidth, scale = 1;
    bool markers = true, codes = false;
    int camera = -1;  // map column of the view's left edge; -1: screen by screen
    std::string layer;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "covert-levelview: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        const char* const tool = "covert-levelview";
        if (a == "--from")
            from = tool_input::NumberOption(tool, a, value(), 0, kMapWidth - 1);
        else if (a == "--to")
            to = tool_input::NumberOption(tool, a, value(), 1, kMapWidth);
        // At 8 a whole level is a 16000 x 960 picture, 46 MB of pixels.
        else if (a == "--scale")
            scale = tool_input::NumberOption(tool, a, value(), 1, 8);
        else if (a == "--no-markers")
            markers = false;
        else if (a == "--codes")
            codes = true;
        else if (a == "--layer") {
            layer = value();
            if (layer != "near" && layer != "far") {
                std::fprintf(stderr,
                             "covert-levelview: option '--layer' takes near or far, not '%s'\n",
                             layer.c_str());
                return 2;
            }
        } else if (a == "--camera") {
            // A camera position in canvas pixels, as the game's CameraX.
            int m = tool_input::NumberOption(tool, a, value(), 0, 2 * kMapWidth - 1) / 2;
            camera = m < 0 ? 0 : (m > kMapWidth - 160 ? kMapWidth - 160 : m);
            from = camera;
            to = camera + 160;
        } else {
            std::fprintf(stderr, "covert-levelview: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    LevelGrids g;
    std::string error;
    if (!ReadLevelFile(argv[1], &g, &error)) {
        std::fprintf(stderr, "covert-levelview: %s\n", error.c_str());
        return 1;
    }
    if (!layer.empty()) {
        int w = layer == "near" ? kNearWidth : kFarWidth;
        const std::vector<uint8_t>& grid = layer == "near" ? g.nearLayer : g.farLayer;
        Image img(w * scale, kRows * scale);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t c = grid[y * w + x];
                // See-through near cells show as a checker so they read as holes.
                uint32_t rgb = (layer == "near" && c == 10)
                                   ? (((x / 2 + y / 2) & 1) ? 0x303030 : 0x505050)
                                   : kPalette[c & 15];
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        img.Set(x * scale + sx, y * scale + sy, rgb);
            }
        return WritePng(argv[2], img.width, img.height, img.rgb) ? 0 : 1;
    }
    if (from < 0)
        from = 0;
    if (to > kMapWidth)
        to = kMapWidth;
    if (to <= from) {
        std::fprintf(stderr, "covert-levelview: empty column range\n");
        return 2;
    }
    int w = to - from;
    Image img(w * scale, kRows * scale);
    for (int x = from; x < to; ++x) {
        int m = camera >= 0 ? camera : (x / 160) * 160;
        if (m > kMapWidth - 160)
            m = kMapWidth - 160;
        for (int y = 0; y < kRows; ++y) {
            uint8_t code = g.codes[y * kMapWidth + x];
            uint32_t rgb = codes ? CodeColour(code) : kPalette[Composed(g, x, y, m) & 15];
            for (int sy = 0; sy < scale; ++sy)
                for (int sx = 0; sx < scale; ++sx)
                    img.Set((x - from) * scale + sx, y * scale + sy, rgb);
        }
    }
    if (markers) {
        for (int x = from; x < to; ++x) {
            for (int y = 0; y < kRows; ++y) {
                uint8_t code = g.codes[y * kMapWidth + x];
                if (code > 5)
                    continue;
                int px = (x - from) * scale;
                auto box = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
                    for (int xx = x0; xx <= x1; ++xx) {
                        img.Set(xx, y0 * scale, colour);
                        img.Set(xx, y1 * scale + scale - 1, colour);
                    }
                    for (int yy = y0 * scale; yy <= y1 * scale + scale - 1; ++yy) {
                        img.Set(x0, yy, colour);
                        img.Set(x1, yy, colour);
                    }
                };
                switch (code) {
                case kAgentStart:
                    box(px - 2 * scale, y - 13, px + 2 * scale - 1, y, 0xFFFFFF);
                    break;
                case kEnemy: box(px - 2 * scale, y - 13, px + 2 * scale - 1, y, 0xFF3030); break;
                case kSpecialEnemy:
                    box(px - 3 * scale, y - 15, px + 3 * scale - 1, y, 0xFF30FF);
                    break;
                case kPickupA: box(px - scale, y - 2, px + scale, y, 0xFFFF40); break;
                case kPickupB: box(px - scale, y - 2, px + scale, y, 0x40FFFF); break;
                case kMessagePoint:
                    for (int yy = 0; yy < kRows * scale; yy += 3)
                        img.Set(px, yy, 0x80FFFF);
                    break;
                }
            }
        }
    }
    if (!WritePng(argv[2], img.width, img.height, img.rgb)) {
        std::fprintf(stderr, "covert-levelview: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
