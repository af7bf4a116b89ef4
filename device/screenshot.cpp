// screenshot.cpp -- RGB565 pictures written as 8-bit RGB PNG files.
#include "device/screenshot.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

bool Failed(FILE* f, bool regular, const std::string& path, int error, int* errorNumber)
{
    if (f)
        std::fclose(f);
    // Never a half picture under the name; a device or FIFO named by the user stays.
    if (regular)
        std::remove(path.c_str());
    if (errorNumber)
        *errorNumber = error ? error : EIO;
    return false;
}

// libpng's own handlers print to standard error; the caller reports the failure instead.
void QuietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

bool WriteRgb565Png(const std::string& path, const uint16_t* pixels, int width, int height, int* errorNumber)
{
    // Allocated before setjmp: a libpng error jumps back over no constructor.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    errno = 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return Failed(nullptr, false, path, errno, errorNumber);
    struct stat st;
    // volatile: read again after a libpng error jumps back.
    const volatile bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        // libpng gives up when a write of the file fails: errno is that write's.
        const int error = errno;
        png_destroy_write_struct(&png, &info);
        return Failed(f, regular, path, error, errorNumber);
    }
    png_init_io(png, f);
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
    if (std::fflush(f) != 0 || std::ferror(f))
        return Failed(f, regular, path, errno, errorNumber);
    if (std::fclose(f) != 0)
        return Failed(nullptr, regular, path, errno, errorNumber);
    return true;
}
