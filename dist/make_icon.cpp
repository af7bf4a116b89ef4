// make_icon.cpp -- writes the icon as a PNG: the text-pixel picture of icon.txt enlarged
// by a whole number with sharp edges.
// Usage: covert-make-icon ICON.TXT OUT.PNG SCALE
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgba {
    unsigned char r, g, b, a;
};

// Returns 1, the exit status of every failure, so main can report and leave in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "covert-make-icon: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail("usage: covert-make-icon ICON.TXT OUT.PNG SCALE");
    const int scale = std::atoi(argv[3]);
    // atoi gives 0 for text that does not start with a number, so such a SCALE is refused here
    // too.
    if (scale < 1 || scale > 16)
        return Fail("scale must be 1 to 16");
    std::ifstream in(argv[1]);
    if (!in)
        return Fail(std::string("cannot read ") + argv[1]);

    std::map<char, Rgba> palette;
    // Transparent without being declared; a palette line for '.' would replace it with an opaque
    // colour.
    palette['.'] = {0, 0, 0, 0};
    std::vector<std::string> rows;
    bool inPixels = false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline drops only the newline; a carriage return left by CRLF endings would spoil the
        // match with "pixels" and count as a pixel.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = std::string(argv[1]) + ":" + std::to_string(number) + ": ";
        if (!inPixels) {
            // '#' opens a comment only before "pixels"; after it, '#' is a pixel like any other
            // palette character.
            if (line.empty() || line[0] == '#')
                continue;
            if (line == "pixels") {
                inPixels = true;
                continue;
            }
            std::istringstream words(line);
            std::string word, ch, hex;
            if (!(words >> word >> ch >> hex) || word != "palette" || ch.size() != 1 || hex.size() != 6)
                return Fail(where + "expected 'palette CHAR RRGGBB' or 'pixels'");
            const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
            // Each cast keeps the low 8 bits: FF8000 becomes 255, 128, 0.
            palette[ch[0]] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v), 255};
            continue;
        }
        if (line.empty())
            continue;
        // Ensures that the palette lookup while drawing always finds an entry, since operator[]
        // would silently insert a transparent one.
        for (char c : line)
            if (!palette.count(c))
                return Fail(where + "colour '" + std::string(1, c) + "' is not in the palette");
        if (!rows.empty() && line.size() != rows[0].size())
            return Fail(where + "row is " + std::to_string(line.size()) + " pixels, not " +
                        std::to_string(rows[0].size()));
        rows.push_back(line);
    }
    if (rows.empty())
        return Fail(std::string(argv[1]) + ": no pixels");

    const int w = static_cast<int>(rows[0].size()) * scale;
    const int h = static_cast<int>(rows.size()) * scale;
    // Opened only once the whole text has been accepted, so a malformed icon leaves an existing
    // output file untouched.
    FILE* f = std::fopen(argv[2], "wb");
    if (!f)
        return Fail(std::string("cannot write ") + argv[2]);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a later error by jumping back to this setjmp, which then returns nonzero and
    // enters the cleanup. The null tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(argv[2]);
        return Fail(std::string("writing ") + argv[2] + " failed");
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        const std::string& src = rows[static_cast<size_t>(y / scale)];
        for (int x = 0; x < w; ++x) {
            const Rgba c = palette[src[static_cast<size_t>(x / scale)]];
            row[4 * x] = c.r;
            row[4 * x + 1] = c.g;
            row[4 * x + 2] = c.b;
            row[4 * x + 3] = c.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show up only here.
    if (std::fclose(f) != 0)
        return Fail(std::string("writing ") + argv[2] + " failed");
    return 0;
}
