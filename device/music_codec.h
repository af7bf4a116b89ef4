// music_codec.h -- the handheld's music format: 4-bit adaptive differential PCM of our
// own, 22050 Hz mono, one loop per file. The content tools encode each rendered track
// into it beside its Ogg Vorbis file; the handheld device decodes it with a few integer
// operations a sample (no FPU, no tables to build at run time beyond the step sizes).
//
// A file: a 16-byte header ("CVA1", rate, samples in the loop, samples per block, all
// little-endian), then blocks. A block starts with the decoder's state (predicted value,
// int16, and step index, one byte, then a zero byte) and holds `blockSamples` codes, two
// a byte, low nibble first; the last block may hold fewer. Every block can be decoded on
// its own, so the loop starts again from the first block's state exactly as the first
// pass did: the same samples every time round, with no seam of the codec's making.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace music_codec {

constexpr uint32_t kHeaderBytes = 16;
constexpr uint32_t kBlockHeaderBytes = 4;
constexpr uint32_t kDefaultBlockSamples = 1024;
constexpr int kSteps = 89;

struct Header {
    uint32_t rate = 0;          // Hz
    uint32_t samples = 0;       // in the loop
    uint32_t blockSamples = 0;  // codes per full block (even, >= 2)
};

// Bytes of a block that holds n samples.
inline uint32_t BlockBytes(uint32_t n)
{
    return kBlockHeaderBytes + (n + 1) / 2;
}
// Bytes of the whole file with this header.
uint64_t FileBytes(const Header& h);

// Reads and checks the 16-byte header; false for anything that is not such a file.
bool ParseHeader(const uint8_t* bytes, size_t size, Header& out);
void WriteHeader(const Header& h, uint8_t out[kHeaderBytes]);

// The decoder's running state.
struct State {
    int32_t predicted = 0;  // the last sample decoded
    int32_t index = 0;      // into the step sizes
};

// Step size at each index, rising by about a tenth a step from 7 to 32767.
int32_t StepSize(int index);

// One code (0-15: bit 3 the sign, bits 0-2 the size) applied to the state; the new sample.
inline int16_t DecodeCode(State& s, unsigned code)
{
    static const int8_t kIndexMove[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    const int32_t step = StepSize(s.index);
    const unsigned size = code & 7;
    // (2 * size + 1) * step / 8, by shifts and adds.
    int32_t diff = step >> 3;
    if (size & 4)
        diff += step;
    if (size & 2)
        diff += step >> 1;
    if (size & 1)
        diff += step >> 2;
    int32_t v = (code & 8) ? s.predicted - diff : s.predicted + diff;
    if (v > 32767)
        v = 32767;
    else if (v < -32768)
        v = -32768;
    s.predicted = v;
    int32_t i = s.index + kIndexMove[size];
    s.index = i < 0 ? 0 : i >= kSteps ? kSteps - 1 : i;
    return static_cast<int16_t>(v);
}

// Decodes one block of `n` samples (its header and codes at `block`) into `out`.
void DecodeBlock(const uint8_t* block, uint32_t n, int16_t* out);

// The whole loop of a file held in memory; false when it is not such a file.
bool DecodeAll(const uint8_t* bytes, size_t size, std::vector<int16_t>& out);

// Encodes a whole loop (host side, the content tools).
std::vector<uint8_t> Encode(const int16_t* samples, uint32_t count, uint32_t rate,
                            uint32_t blockSamples = kDefaultBlockSamples);

}  // namespace music_codec
