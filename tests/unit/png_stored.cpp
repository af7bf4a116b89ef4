// The PNG writer without libpng (the browser's screenshots): libpng reads back every
// pixel as the screenshots expand it, for pictures of one and of several deflate blocks.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "covert_run.h"
#include "device/png_stored.h"

namespace {

struct Size {
    int width, height;
};

class StoredPng : public ::testing::TestWithParam<Size> {};

uint8_t Widen(unsigned value, int bits)
{
    return static_cast<uint8_t>(bits == 5 ? (value << 3 | value >> 2) : (value << 2 | value >> 4));
}

TEST_P(StoredPng, LibpngReadsBackEveryPixel)
{
    const Size size = GetParam();
    std::vector<uint16_t> pixels(static_cast<size_t>(size.width) * size.height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>((i * 2654435761u) >> 13);  // every bit pattern shows up
    const std::vector<uint8_t> file = StoredRgb565Png(pixels.data(), size.width, size.height);

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()))
        << image.message;
    EXPECT_EQ(image.width, static_cast<png_uint_32>(size.width));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(size.height));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    // Any damage to the data or a checksum makes libpng complain above; here every pixel.
    for (size_t i = 0; i < pixels.size(); ++i) {
        const unsigned p = pixels[i];
        ASSERT_EQ(rgb[3 * i], Widen(p >> 11, 5)) << "pixel " << i;
        ASSERT_EQ(rgb[3 * i + 1], Widen((p >> 5) & 63, 6)) << "pixel " << i;
        ASSERT_EQ(rgb[3 * i + 2], Widen(p & 31, 5)) << "pixel " << i;
    }
}

// 320x240 is 230,640 bytes of scanlines: four stored blocks; 1x1 and 7x3 fit in one.
INSTANTIATE_TEST_SUITE_P(Sizes, StoredPng,
                         ::testing::Values(Size{1, 1}, Size{7, 3}, Size{320, 240}, Size{21845, 1}));

TEST(StoredPngFile, WritesTheFileAndReportsWhyNot)
{
    const uint16_t pixels[4] = {0xFFFF, 0, 0xF800, 0x001F};
    const std::string path = ScratchDir() + "/stored.png";
    ASSERT_TRUE(WriteStoredRgb565Png(path, pixels, 2, 2));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    EXPECT_EQ(bytes, StoredRgb565Png(pixels, 2, 2));
    int error = 0;
    EXPECT_FALSE(WriteStoredRgb565Png(ScratchDir() + "/no/such/dir/x.png", pixels, 2, 2, &error));
    EXPECT_EQ(error, ENOENT);
    // A full disk (/dev/full takes no bytes): the failed write says why.
    const std::string full = ScratchDir() + "/full.png";
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    EXPECT_FALSE(WriteStoredRgb565Png(full, pixels, 2, 2, &error));
    EXPECT_EQ(error, ENOSPC);
}

}  // namespace
