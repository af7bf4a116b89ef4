// screenshot.cpp -- RGB565 pictures written as 8-bit RGB PNG files.
#include "device/screenshot.h"

#include <png.h>

#include <cerrno>
#include <vector>

#include "device/png_stored.h"

namespace {

// libpng's own handlers print to standard error; the caller reports the failure instead.
void QuietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void QuietWarning(png_structp, png_const_charp) {}

// The file is made in memory and written whole by WritePngFile.
void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    file->insert(file->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

bool WriteRgb565Png(const std::string& path, const uint16_t* pixels, int width, int height,
                    int* errorNumber)
{
    // Allocated before setjmp: a libpng error jumps back over no constructor.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    std::vector<uint8_t> file;
    errno = 0;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        // Writing to memory, libpng fails only when memory runs out.
        const int error = errno;
        png_destroy_write_struct(&png, &info);
        if (errorNumber)
            *errorNumber = error ? error : ENOMEM;
        return false;
    }
    png_set_write_fn(png, &file, Append, NoFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pixels[y * width + x];
            const unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            row[3 * x] = static_cast<png_byte>(r << 3 | r >> 2);
            row[3 * x + 1] = static_cast<png_byte>(g << 2 | g >> 4);
            row[3 * x + 2] = static_cast<png_byte>(b << 3 | b >> 2);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return WritePngFile(path, file, errorNumber);
}
