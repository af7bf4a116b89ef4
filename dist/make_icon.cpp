// make_icon.cpp -- draws the icon from the text-pixel picture of icon.txt: as a PNG of a
// given size, as a scalable SVG, or as C++ source of its RGBA pixels for the window icon
// the program sets itself. Every output is the same picture: a PNG pixel is the colour
// the SVG's squares cover it with (alpha-weighted, by area), so at a whole multiple of the
// picture's size the PNG is the exact sharp enlargement and at 48 px (1.5 times 32) it
// is what a renderer draws from the SVG.
// Usage: covert-make-icon ICON.TXT OUT.PNG SIZE
//        covert-make-icon --svg ICON.TXT OUT.SVG
//        covert-make-icon --source ICON.TXT OUT.CPP
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Writes w x h RGBA pixels as a PNG (libpng removes a file it could not finish).
bool WritePng(const char* path, const png_byte* rgba, int w, int h)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path, 0, rgba, 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail(
            "usage: covert-make-icon ICON.TXT OUT.PNG SIZE | --svg ICON.TXT OUT.SVG | --source "
            "ICON.TXT OUT.CPP");
    const std::string mode = argv[1];
    const bool source = mode == "--source", svg = mode == "--svg";
    if (source || svg) {
        argv[1] = argv[2];
        argv[2] = argv[3];
    }
    const int size = source || svg ? 0 : std::atoi(argv[3]);
    if (!source && !svg && (size < 16 || size > 1024))
        return Fail("size must be 16 to 1024 pixels");
    std::ifstream in(argv[1]);
    if (!in)
        return Fail(std::string("cannot read ") + argv[1]);

    std::map<char, Rgba> palette;
    palette['.'] = {0, 0, 0, 0};
    std::vector<std::string> rows;
    bool inPixels = false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = std::string(argv[1]) + ":" + std::to_string(number) + ": ";
        if (!inPixels) {
            if (line.empty() || line[0] == '#')
                continue;
            if (line == "pixels") {
                inPixels = true;
                continue;
            }
            std::istringstream words(line);
            std::string word, ch, hex;
            if (!(words >> word >> ch >> hex) || word != "palette" || ch.size() != 1 ||
                hex.size() != 6)
                return Fail(where + "expected 'palette CHAR RRGGBB' or 'pixels'");
            const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
            palette[ch[0]] = {static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v),
                              255};
            continue;
        }
        if (line.empty())
            continue;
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

    const int n = static_cast<int>(rows[0].size());
    if (static_cast<int>(rows.size()) != n)
        return Fail(std::string(argv[1]) + ": the picture is not square");
    if (svg) {
        // One path a colour, one square a pixel (runs of a row merged).
        std::map<char, std::string> paths;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n;) {
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                int end = x + 1;
                while (end < n && rows[static_cast<size_t>(y)][static_cast<size_t>(end)] == c)
                    ++end;
                if (palette[c].a)
                    paths[c] += "M" + std::to_string(x) + " " + std::to_string(y) + "H" +
                                std::to_string(end) + "V" + std::to_string(y + 1) + "H" +
                                std::to_string(x) + "Z";
                x = end;
            }
        std::ofstream out(argv[2]);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<!-- Drawn by covert-make-icon from icon.txt. -->\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << n << "\" height=\"" << n
            << "\" viewBox=\"0 0 " << n << " " << n << "\">\n";
        for (const auto& [c, d] : paths) {
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%02x%02x%02x", palette[c].r, palette[c].g,
                          palette[c].b);
            out << "  <path fill=\"" << colour << "\" d=\"" << d << "\"/>\n";
        }
        out << "</svg>\n";
        out.close();
        if (!out)
            return Fail(std::string("writing ") + argv[2] + " failed");
        return 0;
    }
    const int w = source ? n : size;
    const int h = w;
    if (source) {
        std::ofstream out(argv[2]);
        out << "// Generated by covert-make-icon from icon.txt: the window icon, RGBA rows.\n"
            << "#include <cstdint>\n"
            << "extern const int WindowIconWidth = " << w << ";\n"
            << "extern const int WindowIconHeight = " << h << ";\n"
            << "extern const uint8_t WindowIconPixels[] = {\n";
        for (const std::string& r : rows) {
            out << "   ";
            for (char c : r) {
                const Rgba p = palette[c];
                out << " " << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a)
                    << ",";
            }
            out << "\n";
        }
        out << "};\n";
        out.close();
        if (!out)
            return Fail(std::string("writing ") + argv[2] + " failed");
        return 0;
    }
    // In units of 1/(n*size) of the picture's side, picture pixel i spans [i*size, (i+1)*size)
    // and output pixel o spans [o*n, (o+1)*n): their overlap is the weight.
    auto overlap = [n, size](int i, int o) {
        return std::max(0, std::min((i + 1) * size, (o + 1) * n) - std::max(i * size, o * n));
    };
    std::vector<png_byte> image(static_cast<size_t>(w) * h * 4);
    for (int oy = 0; oy < h; ++oy) {
        for (int ox = 0; ox < w; ++ox) {
            uint64_t area = 0, alpha = 0, red = 0, green = 0, blue = 0;
            for (int y = oy * n / size; y < n && y * size < (oy + 1) * n; ++y)
                for (int x = ox * n / size; x < n && x * size < (ox + 1) * n; ++x) {
                    const uint64_t weight = static_cast<uint64_t>(overlap(y, oy)) * overlap(x, ox);
                    const Rgba c = palette[rows[static_cast<size_t>(y)][static_cast<size_t>(x)]];
                    area += weight;
                    alpha += weight * c.a;
                    red += weight * c.a * c.r;
                    green += weight * c.a * c.g;
                    blue += weight * c.a * c.b;
                }
            png_byte* p = &image[4 * (static_cast<size_t>(oy) * w + ox)];
            p[0] = static_cast<png_byte>(alpha ? (red + alpha / 2) / alpha : 0);
            p[1] = static_cast<png_byte>(alpha ? (green + alpha / 2) / alpha : 0);
            p[2] = static_cast<png_byte>(alpha ? (blue + alpha / 2) / alpha : 0);
            p[3] = static_cast<png_byte>((alpha + area / 2) / area);
        }
    }
    if (!WritePng(argv[2], image.data(), w, h))
        return Fail(std::string("writing ") + argv[2] + " failed");
    return 0;
}
