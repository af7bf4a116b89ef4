// artview.cpp -- covert-artview: turns screens.dat or sprites.dat back into
// one PNG contact sheet, shown through the game's palette.
//
//   covert-artview [--screens|--sprites] [--cells A-B] DATAFILE OUT.png
//
// Pictures are drawn as the screen shows them (each pixel 2 canvas columns
// wide, the odd canvas line in the darker scanline colour), five to a row,
// numbered. Sprite cells are magnified 4 times, key pixels shown as a dim
// checker, each cell numbered.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tool_input.h"
#include "art_png.h"

namespace {

// Renders a raw data file as a numbered contact sheet and saves it as an RGB PNG. main settles the
// kind of data from the options or the file name, reads the file, insists on a whole number of
// units and hands the bytes to Pictures or Sprites. Both lay out a grid on a Sheet, whose Put does
// all the pixel writing, and look colours up through Base and Scan. The length check must come
// first, because the drawing functions index the data with no bounds tests of their own.
constexpr int kPictureBytes = 160 * 120;
constexpr int kCellRowBytes = 8 * 256;   // eight 16 x 16 cells side by side
constexpr size_t kStoreBytes = 1 << 20;  // the game's picture and sprite stores

// 3x5 digits for the labels, one row per 3 bits.
const uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
                                {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
                                {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// A drawing surface with 3 bytes per pixel, row-major, which is the layout WriteRgbPng takes.
struct Sheet {
    int width, height;
    std::vector<uint8_t> rgb;
    Sheet(int w, int h, uint32_t fill) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3)
    {
        for (int i = 0; i < w * h; ++i)
            Put(i % w, i / w, fill);
    }
    void Put(int x, int y, uint32_t c)
    {
        // Clipping here lets callers draw labels and blocks near an edge without checking
        // coordinates themselves.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = c >> 16;
        p[1] = (c >> 8) & 0xFF;
        p[2] = c & 0xFF;
    }
    // The value must not be negative: each character is used as an index into the digit table, and
    // a minus sign has no entry there.
    void Number(int x, int y, int value, int scale, uint32_t colour)
    {
        const std::string text = std::to_string(value);
        for (char ch : text) {
            const uint8_t* glyph = kDigits[ch - '0'];
            // Bit 2 of a glyph row is its left column. Row 1 of the digit 1 is 6, binary 110, so
            // its left and middle columns are lit, each as a scale by scale block.
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 3; ++c)
                    if (glyph[r] & (4 >> c))
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                Put(x + c * scale + dx, y + r * scale + dy, colour);
            // Three columns plus one blank; at scale 2 the next digit starts 8 pixels on.
            x += 4 * scale;
        }
    }
};

// Values above 15 have no palette entry and come out black, here and in Scan.
uint32_t Base(uint8_t v)
{
    return v < 16 ? art::kBaseColours[v] : 0;
}
uint32_t Scan(uint8_t v)
{
    return v < 16 ? art::kScanlineColours[v] : 0;
}

Sheet Pictures(const std::vector<uint8_t>& data)
{
    const int count = static_cast<int>(data.size() / kPictureBytes);
    const int across = 5, gap = 8, label = 16;
    // Rounds up so that a partly filled last row gets its space. For 25 pictures that is 5 rows
    // and a sheet of 1648 x 1328 pixels.
    const int rows = (count + across - 1) / across;
    Sheet sheet(gap + across * (320 + gap), gap + rows * (240 + label + gap), 0x303040);
    for (int n = 0; n < count; ++n) {
        const int left = gap + (n % across) * (320 + gap);
        const int top = gap + (n / across) * (240 + label + gap);
        sheet.Number(left, top, n, 2, 0xFFFF55);
        for (int r = 0; r < 120; ++r)
            for (int c = 0; c < 160; ++c) {
                const uint8_t v = data[static_cast<size_t>(n) * kPictureBytes + r * 160 + c];
                // One stored pixel becomes a 2 x 2 block, base colour above and scanline colour
                // below, so 160 x 120 fills the 320 x 240 slot under the label.
                for (int dx = 0; dx < 2; ++dx) {
                    sheet.Put(left + 2 * c + dx, top + label + 2 * r, Base(v));
                    sheet.Put(left + 2 * c + dx, top + label + 2 * r + 1, Scan(v));
                }
            }
    }
    return sheet;
}

Sheet Sprites(const std::vector<uint8_t>& data, int first, int last)
{
    // Dividing before multiplying counts whole cell rows: 122880 bytes are 60 rows, or 480 cells.
    const int total = static_cast<int>(data.size() / kCellRowBytes * 8);
    if (last >= total)
        last = total - 1;
    // A range beyond the data falls back to its end: cells 900-950 of 480 become 479-479, and the
    // rounding below then shows 472-479.
    if (first > last)
        first = last;
    // Starting at a multiple of 8 keeps each cell in the column it has in the stored sheet. Asking
    // for 10-20 therefore shows 8-20.
    first -= first % 8;
    const int count = last - first + 1;
    const int scale = 4, across = 8, gap = 6, label = 14, cellSize = 16 * scale;
    const int rows = (count + across - 1) / across;
    Sheet sheet(gap + across * (cellSize + gap), gap + rows * (cellSize + label + gap), 0x303040);
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        const int left = gap + (i % across) * (cellSize + gap);
        const int top = gap + (i / across) * (cellSize + label + gap);
        sheet.Number(left, top, n, 2, 0xFFFF55);
        // Cells are interleaved line by line, not stored one by one: cell 10 begins at 2 * 16 + 1
        // * 2048 = 2080, and its next line follows 128 bytes later.
        const size_t origin = static_cast<size_t>(n % 8) * 16 + static_cast<size_t>(n / 8) * 2048;
        const uint8_t key = data[origin];
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                const uint8_t v = data[origin + r * 128 + c];
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        // At scale 4 each checker square covers exactly one source pixel, its
                        // shade set by whether c + r is odd. Other pixels show the base colour in
                        // their upper two lines and the scanline colour in the lower two.
                        uint32_t colour;
                        if (v == key)
                            colour = (((c * scale + dx) / 4 + (r * scale + dy) / 4) & 1) ? 0x402848
                                                                                         : 0x301c38;
                        else
                            colour = dy < scale / 2 ? Base(v) : Scan(v);
                        sheet.Put(left + c * scale + dx, top + label + r * scale + dy, colour);
                    }
            }
    }
    return sheet;
}

const char kUsage[] =
    "usage: covert-artview [--screens|--sprites] [--cells A-B] DATAFILE OUT.png\n";

int Usage()
{
    fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && !strcmp(argv[1], "--help")) {
        fputs(kUsage, stdout);
        return 0;
    }
    int kind = 0;  // 1 pictures, 2 sprites, 0 from the file name
    // The large default for last stands for "to the end", since Sprites cuts it down to the cells
    // present.
    int first = 0, last = 1 << 20;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--screens"))
            kind = 1;
        else if (!strcmp(argv[i], "--sprites"))
            kind = 2;
        else if (!strcmp(argv[i], "--cells") && i + 1 < argc) {
            // A-B: cell numbers of the sheet, 0-4095.
            const std::string range = argv[++i];
            const size_t dash = range.find('-');
            // The first number is passed on as the lower limit for the second, so it must be
            // parsed first; the short-circuit order ensures that.
            long long a = 0, b = 0;
            if (dash == std::string::npos ||
                !tool_input::ParseWhole(range.substr(0, dash), 0, 4095, a) ||
                !tool_input::ParseWhole(range.substr(dash + 1), a, 4095, b)) {
                fprintf(stderr,
                        "covert-artview: option '--cells' takes A-B, cells 0 to 4095 with A <= B, "
                        "not '%s'\n",
                        range.c_str());
                return 2;
            }
            first = static_cast<int>(a);
            last = static_cast<int>(b);
        } else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2)
        return Usage();
    if (kind == 0) {
        // The whole path is searched, directories included, and "screens" is tried first, so it
        // wins when both words occur.
        if (strstr(paths[0], "screens"))
            kind = 1;
        else if (strstr(paths[0], "sprites"))
            kind = 2;
        else {
            fprintf(stderr, "covert-artview: say --screens or --sprites for %s\n", paths[0]);
            return 2;
        }
    }
    std::string text, why;
    if (!tool_input::ReadSourceFile(paths[0], text, why, kStoreBytes)) {
        fprintf(stderr, "covert-artview: %s: %s\n", paths[0], why.c_str());
        return 1;
    }
    // Only whole pictures, or whole rows of cells: a cell's rows lie 128 bytes apart, so a
    // cell row cut short holds no whole cell.
    const size_t unit =
        kind == 1 ? static_cast<size_t>(kPictureBytes) : static_cast<size_t>(kCellRowBytes);
    // An empty file would pass the remainder test, so it is refused separately: with no cells,
    // Sprites would end up with a last cell of -1.
    if (text.empty() || text.size() % unit != 0) {
        fprintf(stderr,
                "covert-artview: %s: %zu bytes, not a whole number of %s (%zu bytes each)\n",
                paths[0], text.size(), kind == 1 ? "pictures" : "rows of eight sprite cells", unit);
        return 1;
    }
    // Copying char to uint8_t keeps bytes of 128 and up from turning negative where char is
    // signed.
    const std::vector<uint8_t> data(text.begin(), text.end());
    // The cell range reaches Sprites only; for pictures it has no effect.
    const Sheet sheet = kind == 1 ? Pictures(data) : Sprites(data, first, last);
    std::string error;
    if (!art::WriteRgbPng(paths[1], sheet.width, sheet.height, sheet.rgb, &error)) {
        fprintf(stderr, "covert-artview: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
