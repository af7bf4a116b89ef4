// png_stored.cpp -- PNG files in stored deflate blocks: no compression library needed.
#include "device/png_stored.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#ifdef COVERT_NO_LIBPNG
#include "device/screenshot.h"
#endif

namespace {

// Encodes an RGB565 picture as a PNG entirely in memory, then writes the finished bytes to disk as
// a separate step. The encoder expands pixels into scanlines, wraps them in a zlib stream of
// uncompressed blocks and frames that as PNG chunks, each with its own length and checksum. The
// writing step knows nothing of pixels, so it takes a PNG from any encoder. With COVERT_NO_LIBPNG
// defined, WriteRgb565Png goes through this same path.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static uint32_t gCrcTable[256];
    // Entry 0 is zero even in a filled table, so entry 1, nonzero once computed, shows whether the
    // table has been built.
    if (!gCrcTable[1])
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            gCrcTable[n] = c;
        }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = gCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutBig32(out, static_cast<uint32_t>(data.size()));
    // The length field counts the data alone, while the CRC covers type and data, so the start is
    // taken after the length is written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> StoredRgb565Png(const uint16_t* pixels, int width, int height)
{
    // Scanlines: filter type 0, then R, G, B of each pixel.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pixels[y * width + x];
            const unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            // Repeating the top bits in the low ones spans the full range: 5-bit 31 gives 248 | 7
            // = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
            raw.push_back(static_cast<uint8_t>(r << 3 | r >> 2));
            raw.push_back(static_cast<uint8_t>(g << 2 | g >> 4));
            raw.push_back(static_cast<uint8_t>(b << 3 | b >> 2));
        }
    }
    // zlib stream: header, stored blocks of at most 65535 bytes, Adler-32 of the raw bytes.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    size_t at = 0;
    do {
        // 70000 raw bytes make two blocks, 65535 and then 4465; only the second is flagged as
        // final.
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        zlib.push_back(at + n == raw.size() ? 1 : 0);
        // Low byte first, then the complement in the same order, unlike the big-endian PNG fields.
        zlib.push_back(static_cast<uint8_t>(n));
        zlib.push_back(static_cast<uint8_t>(n >> 8));
        zlib.push_back(static_cast<uint8_t>(~n));
        zlib.push_back(static_cast<uint8_t>(~n >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<long>(at),
                    raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        // Reducing at each byte keeps both sums below 65521, so they fit the two 16-bit halves of
        // the checksum.
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(zlib, b << 16 | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a channel, RGB, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

bool WritePngFile(const std::string& path, const std::vector<uint8_t>& png, int* errorNumber)
{
    errno = 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (errorNumber)
            *errorNumber = errno ? errno : EIO;
        return false;
    }
    struct stat st;
    const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size() && std::fflush(f) == 0 &&
              !std::ferror(f);
    // Saved before fclose, which may change errno.
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        // Never a half picture under the name; a device or FIFO named by the user stays.
        if (regular)
            std::remove(path.c_str());
        // EIO stands in when errno was left at 0, so a failure never reports 0.
        if (errorNumber)
            *errorNumber = error ? error : EIO;
    }
    return ok;
}

bool WriteStoredRgb565Png(const std::string& path, const uint16_t* pixels, int width, int height,
                          int* errorNumber)
{
    return WritePngFile(path, StoredRgb565Png(pixels, width, height), errorNumber);
}

#ifdef COVERT_NO_LIBPNG
bool WriteRgb565Png(const std::string& path, const uint16_t* pixels, int width, int height,
                    int* errorNumber)
{
    return WriteStoredRgb565Png(path, pixels, width, height, errorNumber);
}
#endif
