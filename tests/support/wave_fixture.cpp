// wave_fixture.cpp -- building sound files for tests.
#include "wave_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Builds WAVE and AIFF files as byte strings in memory, from the inside out. Le and Be turn
// numbers into bytes of a fixed count and order, the chunk builders wrap bodies in a tag and
// length, and the file builders put the total size in front. WriteBytes alone touches the disk.
std::string Le(uint64_t v, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 255);
    return out;
}

std::string Be(uint64_t v, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((v >> (8 * i)) & 255);
    return out;
}

}  // namespace

std::string WaveChunk(const std::string& tag, const std::string& body, int64_t length)
{
    return tag + Le(length < 0 ? body.size() : static_cast<uint64_t>(length), 4) + body;
}

std::string WaveFormat(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t format)
{
    // Bytes per sample frame: mono 16-bit gives 2, so rate 22050 makes 44100 bytes a second.
    const uint32_t frameBytes = channels * (bits / 8u);
    return Le(format, 2) + Le(channels, 2) + Le(rate, 4) +
           Le(static_cast<uint64_t>(rate) * frameBytes, 4) + Le(frameBytes, 2) + Le(bits, 2);
}

std::string WaveFile(const std::vector<std::string>& chunks)
{
    std::string body = "WAVE";
    for (const std::string& c : chunks)
        body += c;
    // The size counts "WAVE" and the chunks, not the 8 bytes before them.
    return "RIFF" + Le(body.size(), 4) + body;
}

std::string SilentWave(uint32_t samples, uint32_t rate, uint16_t channels, uint16_t bits)
{
    // 8-bit PCM is unsigned, so its silence is the midpoint 0x80; wider samples rest at 0.
    const std::string silence(static_cast<size_t>(samples) * channels * (bits / 8),
                              bits == 8 ? '\x80' : '\0');
    return WaveFile(
        {WaveChunk("fmt ", WaveFormat(rate, channels, bits)), WaveChunk("data", silence)});
}

std::string AiffFile(uint32_t rate, uint32_t samples)
{
    // The rate is an 80-bit extended float: exponent, then the mantissa with its top bit set.
    int top = 31;
    // Finds the highest set bit: 22050 gives 14, hence exponent 16397 and a mantissa shifted left
    // by 49.
    while (top > 0 && !((rate >> top) & 1))
        --top;
    const std::string rate80 =
        rate ? Be(16383 + top, 2) + Be(static_cast<uint64_t>(rate) << (63 - top), 8)
             : std::string(10, '\0');
    const std::string comm = "COMM" + Be(18, 4) + Be(1, 2) + Be(samples, 4) + Be(16, 2) + rate80;
    // The extra 8 bytes are the offset and block size fields, both 0.
    const std::string ssnd =
        "SSND" + Be(8 + 2ull * samples, 4) + Be(0, 8) + std::string(2ull * samples, '\0');
    const std::string body = "AIFF" + comm + ssnd;
    return "FORM" + Be(body.size(), 4) + body;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Catches a failed open too; the failure is non-fatal, so the caller runs on.
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

std::string Pcm16(const std::vector<int16_t>& samples)
{
    std::string s;
    for (int16_t x : samples)
        s += Le(static_cast<uint16_t>(x), 2);
    return s;
}
