// art_png.cpp -- libpng reading and writing for the art tools.
#include "art_png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace art {

// Converts between PNG files and flat row-major pixel buffers through libpng. The reader decodes
// the complete image first, then turns each pixel into a byte holding an index 0-15; both public
// writers share one routine that emits 8-bit samples. The base colour table serves both
// directions, matching RGB pixels on reading and filling the palette on writing. Failures come
// back as false plus a message starting with the path, and FilePtr closes the file on every
// return.
const uint32_t kBaseColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// Each entry follows from the base colour of the same index: a channel of AA becomes BA, 55
// becomes 65, FF becomes EF and 00 stays 00, so AA5500 pairs with BA6500. Black is the exception
// and is lifted to 202020.
const uint32_t kScanlineColours[16] = {0x202020, 0x0000BA, 0x00BA00, 0x00BABA, 0xBA0000, 0xBA00BA,
                                       0xBA6500, 0xBABABA, 0x656565, 0x6565EF, 0x65EF65, 0x65EFEF,
                                       0xEF6565, 0xEF65EF, 0xEFEF65, 0xEFEFEF};

namespace {

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

std::string Where(const std::string& path, int x, int y)
{
    return path + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string Hex(uint32_t rgb)
{
    // Six digits and the terminator take 7 bytes; the caller builds rgb from three bytes, so it
    // cannot need more digits.
    char buf[8];
    snprintf(buf, sizeof buf, "%06X", rgb);
    return buf;
}

}  // namespace

// A rejected pixel returns false after out has already been resized and partly filled, so its
// contents count only when the result is true.
bool ReadIndexedPng(const std::string& path, IndexedImage* out, std::string* error)
{
    FilePtr file(fopen(path.c_str(), "rb"));
    if (!file) {
        *error = path + ": cannot be opened";
        return false;
    }
    png_byte signature[8];
    if (fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        *error = path + ": not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = path + ": out of memory";
        return false;
    }
    // Declared ahead of setjmp because a libpng error jumps back there; vectors constructed after
    // that point would miss their destructors and leak.
    std::vector<png_bytep> rows;
    std::vector<uint8_t> data;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = path + ": damaged PNG data";
        return false;
    }
    png_init_io(png, file.get());
    // The signature check has already consumed 8 bytes of the stream, so libpng must be told not
    // to expect them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    if (!indexed && colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = path + ": must be an indexed (palette) or RGB PNG, not greyscale";
        return false;
    }
    // Palette pixels of 1, 2 or 4 bits share bytes in the file; unpacking gives one byte each, so
    // rows[y][x] below is the index itself.
    if (indexed) {
        if (depth < 8)
            png_set_packing(png);
    } else {
        // The colour lookup below steps 3 bytes per pixel, so 16-bit samples are cut to 8 and
        // alpha is dropped. A transparent pixel is therefore still judged by its RGB value.
        if (depth == 16)
            png_set_strip_16(png);
        png_set_strip_alpha(png);
    }
    // Must follow the transformations above, or the row size would describe the file's layout: a
    // 160-pixel row of 16-bit RGBA is 1280 bytes there but 480 once converted.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    data.resize(rowBytes * height);
    rows.resize(height);
    for (int y = 0; y < height; ++y)
        rows[y] = data.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    out->width = width;
    out->height = height;
    out->pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int index = -1;
            if (indexed) {
                index = rows[y][x];
                if (index > 15) {
                    *error = Where(path, x, y) + " has colour " + std::to_string(index) +
                             "; only colours 0-15 may be used";
                    return false;
                }
            } else {
                const png_bytep p = rows[y] + 3 * x;
                const uint32_t rgb = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
                // The 16 base colours are all different, so at most one k matches and -1 is left
                // to mean none.
                for (int k = 0; k < 16; ++k)
                    if (kBaseColours[k] == rgb)
                        index = k;
                if (index < 0) {
                    *error = Where(path, x, y) + " has RGB " + Hex(rgb) +
                             ", which is none of the 16 palette colours";
                    return false;
                }
            }
            out->pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index);
        }
    }
    return true;
}

namespace {

// The caller must supply width * height bytes for an indexed picture and three times that for RGB,
// since row addresses are computed straight into the buffer.
bool WritePng(const std::string& path, int width, int height, bool indexed,
              const std::vector<uint8_t>& bytes, std::string* error)
{
    FilePtr file(fopen(path.c_str(), "wb"));
    if (!file) {
        *error = path + ": cannot be written";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = path + ": out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = path + ": write failed";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    if (indexed) {
        for (int k = 0; k < 16; ++k) {
            // Entry 6, AA5500, splits into red 170, green 85 and blue 0.
            palette[k].red = (kBaseColours[k] >> 16) & 0xFF;
            palette[k].green = (kBaseColours[k] >> 8) & 0xFF;
            palette[k].blue = kBaseColours[k] & 0xFF;
        }
        png_set_PLTE(png, info, palette, 16);
    }
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * (indexed ? 1 : 3);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(bytes.data() + rowBytes * y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string* error)
{
    return WritePng(path, image.width, image.height, true, image.pixels, error);
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                 std::string* error)
{
    return WritePng(path, width, height, false, rgb, error);
}

}  // namespace art
