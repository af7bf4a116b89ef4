// enlarge_png.cpp -- enlarges a PNG by a whole number with sharp pixel edges, as the game's
// window shows its picture: the software-centre screenshots are the game's own 320x240
// screenshots at three times their size.
// Usage: covert-enlarge-png IN.PNG OUT.PNG FACTOR
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    const int factor = argc == 4 ? std::atoi(argv[3]) : 0;
    if (factor < 1 || factor > 16) {
        std::fprintf(stderr, "usage: covert-enlarge-png IN.PNG OUT.PNG FACTOR (1-16)\n");
        return 2;
    }
    png_image in;
    std::memset(&in, 0, sizeof in);
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, argv[1])) {
        std::fprintf(stderr, "covert-enlarge-png: %s: %s\n", argv[1], in.message);
        return 1;
    }
    in.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "covert-enlarge-png: %s: %s\n", argv[1], in.message);
        return 1;
    }
    const size_t w = in.width, h = in.height, big = w * factor;
    std::vector<png_byte> out(big * h * factor * 3);
    for (size_t y = 0; y < h * factor; ++y)
        for (size_t x = 0; x < big; ++x)
            std::memcpy(&out[(y * big + x) * 3], &pixels[((y / factor) * w + x / factor) * 3], 3);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(big);
    image.height = static_cast<png_uint_32>(h * factor);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, argv[2], 0, out.data(), 0, nullptr)) {
        std::fprintf(stderr, "covert-enlarge-png: %s: %s\n", argv[2], image.message);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
