// music_codec.cpp -- the handheld's music format: header, step sizes, block decoder and
// the encoder the content tools use.
#include "device/music_codec.h"

#include <array>
#include <cstring>

namespace music_codec {

namespace {

// Each pass stores s, then works out the entry after it as 1.1 times s rounded to the nearest
// whole number: 7 gives 82 / 10 = 8, 15 gives 170 / 10 = 17.
constexpr std::array<int32_t, kSteps> MakeSteps()
{
    std::array<int32_t, kSteps> steps{};
    int32_t s = 7;
    for (int i = 0; i < kSteps; ++i) {
        steps[i] = s;
        // About 10% larger each index, at least one larger; the last is the 16-bit ceiling.
        int32_t next = (s * 11 + 5) / 10;
        if (next <= s)
            next = s + 1;
        // At i = 87 the entry for index 88 is forced to 32767, wherever the growth has got to.
        s = next > 32767 || i == kSteps - 2 ? 32767 : next;
    }
    return steps;
}
constexpr std::array<int32_t, kSteps> kStepSizes = MakeSteps();
static_assert(kStepSizes[0] == 7 && kStepSizes[kSteps - 1] == 32767,
              "step sizes span the 16-bit range");

uint32_t Le32(const uint8_t* p)
{
    // The top byte is made unsigned before its shift: 128 or more shifted by 24 would not fit a
    // signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

// The index is not checked here; DecodeCode and DecodeBlock keep it within 0 to 88.
int32_t StepSize(int index)
{
    return kStepSizes[static_cast<size_t>(index)];
}

// blockSamples divides, so it must not be 0. 2500 samples in blocks of 1024 take 16 + 2 * 516 + (4
// + 226) = 1278 bytes.
uint64_t FileBytes(const Header& h)
{
    const uint64_t full = h.samples / h.blockSamples, rest = h.samples % h.blockSamples;
    return kHeaderBytes + full * BlockBytes(h.blockSamples) +
           (rest ? BlockBytes(static_cast<uint32_t>(rest)) : 0);
}

bool ParseHeader(const uint8_t* bytes, size_t size, Header& out)
{
    // Cleared first, so a rejected header leaves zeros in the caller's record.
    out = Header();
    if (size < kHeaderBytes || std::memcmp(bytes, "CVA1", 4) != 0)
        return false;
    Header h;
    h.rate = Le32(bytes + 4);
    h.samples = Le32(bytes + 8);
    h.blockSamples = Le32(bytes + 12);
    if (h.rate < 4000 || h.rate > 192000 || h.samples == 0 || h.blockSamples < 2 ||
        h.blockSamples > 65536 || h.blockSamples % 2 != 0)
        return false;
    out = h;
    return true;
}

void WriteHeader(const Header& h, uint8_t out[kHeaderBytes])
{
    std::memcpy(out, "CVA1", 4);
    PutLe32(out + 4, h.rate);
    PutLe32(out + 8, h.samples);
    PutLe32(out + 12, h.blockSamples);
}

void DecodeBlock(const uint8_t* block, uint32_t n, int16_t* out)
{
    State s;
    // The cast restores the sign: bytes FF FF give 65535, which becomes -1.
    s.predicted = static_cast<int16_t>(block[0] | block[1] << 8);
    s.index = block[2] < kSteps ? block[2] : kSteps - 1;
    const uint8_t* codes = block + kBlockHeaderBytes;
    uint32_t i = 0;
    for (; i + 1 < n; i += 2) {
        const unsigned pair = *codes++;
        out[i] = DecodeCode(s, pair & 15);
        out[i + 1] = DecodeCode(s, pair >> 4);
    }
    // With an odd n the last byte holds one code, in its low nibble.
    if (i < n)
        out[i] = DecodeCode(s, *codes & 15);
}

bool DecodeAll(const uint8_t* bytes, size_t size, std::vector<int16_t>& out)
{
    out.clear();
    Header h;
    // The exact size match comes before the resize, so a header cannot claim more samples than the
    // file has codes for, and no block is read past the end.
    if (!ParseHeader(bytes, size, h) || FileBytes(h) != size)
        return false;
    out.resize(h.samples);
    const uint8_t* block = bytes + kHeaderBytes;
    for (uint32_t first = 0; first < h.samples; first += h.blockSamples) {
        const uint32_t n = h.samples - first < h.blockSamples ? h.samples - first : h.blockSamples;
        DecodeBlock(block, n, &out[first]);
        block += BlockBytes(n);
    }
    return true;
}

std::vector<uint8_t> Encode(const int16_t* samples, uint32_t count, uint32_t rate,
                            uint32_t blockSamples)
{
    Header h;
    h.rate = rate;
    h.samples = count;
    h.blockSamples = blockSamples;
    // The zero fill matters: codes are ORed in below, two to a byte.
    std::vector<uint8_t> out(static_cast<size_t>(FileBytes(h)), 0);
    WriteHeader(h, out.data());
    size_t at = kHeaderBytes;
    // The state runs on across blocks; each block records where it stands.
    State s;
    s.predicted = count ? samples[0] : 0;
    for (uint32_t first = 0; first < count; first += blockSamples) {
        const uint32_t n = count - first < blockSamples ? count - first : blockSamples;
        uint8_t* block = &out[at];
        const uint16_t p = static_cast<uint16_t>(static_cast<int16_t>(s.predicted));
        block[0] = static_cast<uint8_t>(p);
        block[1] = static_cast<uint8_t>(p >> 8);
        block[2] = static_cast<uint8_t>(s.index);
        block[3] = 0;
        uint8_t* codes = block + kBlockHeaderBytes;
        for (uint32_t i = 0; i < n; ++i) {
            // The code that, followed by the best code for the next sample, lands
            // nearest both: one sample of look-ahead lets a step grow before a steep edge.
            const int32_t want = samples[first + i];
            // The look-ahead crosses block boundaries and stops only at the last sample of the
            // loop.
            const bool ahead = first + i + 1 < count;
            const int32_t next = ahead ? samples[first + i + 1] : 0;
            unsigned best = 0;
            int64_t bestError = -1;
            for (unsigned code = 0; code < 16; ++code) {
                State trial = s;
                const int64_t e = DecodeCode(trial, code) - want;
                // An error can reach 65535, whose square needs more than 32 bits.
                int64_t total = e * e;
                if (ahead) {
                    int64_t bestNext = -1;
                    for (unsigned code2 = 0; code2 < 16; ++code2) {
                        State trial2 = trial;
                        const int64_t e2 = DecodeCode(trial2, code2) - next;
                        if (bestNext < 0 || e2 * e2 < bestNext)
                            bestNext = e2 * e2;
                    }
                    total += bestNext;
                }
                // Strictly less, so the lowest code wins a tie: at step 7, codes 0 and 8 both move
                // by 0, and 0 is kept.
                if (bestError < 0 || total < bestError) {
                    bestError = total;
                    best = code;
                }
            }
            // The real state advances through the decoder's own function, so the next sample is
            // measured from what playback will hold and rounding errors do not pile up.
            DecodeCode(s, best);
            // Even samples go in the low nibble, odd ones in the high: codes 3 then 10 make 0xA3.
            codes[i / 2] |= static_cast<uint8_t>(i % 2 ? best << 4 : best);
        }
        at += BlockBytes(n);
    }
    return out;
}

}  // namespace music_codec
