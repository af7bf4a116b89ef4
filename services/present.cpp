// present.cpp -- palette, the RGB565 conversion with per-channel persistence, pacing.
#include "services/present.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define COVERT_HAVE_AVX2_PATH 1
#endif

#include "device/device.h"
#include "services/state.h"

namespace {

constexpr uint32_t kPaletteRGB[32] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    0x202020, 0x0000BA, 0x00BA00, 0x00BABA, 0xBA0000, 0xBA00BA, 0xBA6500, 0xBABABA,
    0x656565, 0x6565EF, 0x65EF65, 0x65EFEF, 0xEF6565, 0xEF65EF, 0xEFEF65, 0xEFEFEF,
};

// Per palette index, as the portable conversion adds it into a 16-bit lane: 3 x blue in
// bits 0-9 with red's five output bits in bits 11-15, and green.
uint32_t gBlueRed[256];
uint32_t gGreenOf[256];
// The same for two neighbouring pixels of indices below 32 at once, one pixel a lane:
// entry 2k the blue-red lanes, entry 2k + 1 the green lanes, k = left | right << 5.
uint32_t gPairLanes[2048];

}  // namespace

void BuildPalette()
{
    for (int i = 0; i < 32; ++i) {
        gScreen.Palette[i][0] = static_cast<uint8_t>(kPaletteRGB[i] >> 16);
        gScreen.Palette[i][1] = static_cast<uint8_t>(kPaletteRGB[i] >> 8);
        gScreen.Palette[i][2] = static_cast<uint8_t>(kPaletteRGB[i]);
    }
    for (int i = 0; i < 256; ++i) {
        gBlueRed[i] =
            static_cast<uint32_t>(gScreen.Palette[i][0] >> 3) << 11 | 3u * gScreen.Palette[i][2];
        gGreenOf[i] = gScreen.Palette[i][1];
    }
    for (int k = 0; k < 1024; ++k) {
        gPairLanes[2 * k] = gBlueRed[k & 31] | gBlueRed[k >> 5] << 16;
        gPairLanes[2 * k + 1] = gGreenOf[k & 31] | gGreenOf[k >> 5] << 16;
    }
}

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "pixel k of a word is its byte (or halfword) k");

// The masks of the portable conversion, hidden from the optimiser so that it keeps them in
// registers instead of rebuilding them from immediates at every use.
struct LaneMasks {
    uint32_t bytes, red, green;
};
template <typename T>
inline T Opaque(T value)
{
    asm("" : "+r"(value));
    return value;
}

// Two pixels in 16-bit lanes: their colours (blue-red and green lanes) and their word of
// the accumulator store. A blue lane sums s = blue accumulator + 3 x blue (at most 1020)
// below red's output bits, a green lane t = 3 x green accumulator + green; the new
// accumulators are s / 4 and t / 4, the output red | (t / 16) << 5 | s / 32.
inline void ConvertPair(uint32_t blueRed, uint32_t green, AliasWord* store, AliasWord* out,
                        const LaneMasks& m)
{
    const uint32_t w = *store;
    const uint32_t s = (w & m.bytes) + blueRed;
    const uint32_t greens = (w >> 8) & m.bytes;
    const uint32_t t = greens + (greens << 1) + green;
    *store = ((s >> 2) & m.bytes) | ((t >> 2) & m.bytes) << 8;
    *out = (s & m.red) | (s & m.red >> 6) >> 5 | ((t << 1) & m.green);
}

// Sixteen pixels of any indices, each colour looked up on its own.
__attribute__((noinline)) void ConvertAnyWords(const uint32_t* words, AliasWord* store,
                                               AliasWord* out, const LaneMasks& m)
{
    for (int j = 0; j < 4; ++j) {
        const uint32_t p = words[j];
        ConvertPair(gBlueRed[p & 0xFF] | gBlueRed[(p >> 8) & 0xFF] << 16,
                    gGreenOf[p & 0xFF] | gGreenOf[(p >> 8) & 0xFF] << 16, store + 2 * j,
                    out + 2 * j, m);
        ConvertPair(gBlueRed[(p >> 16) & 0xFF] | gBlueRed[p >> 24] << 16,
                    gGreenOf[(p >> 16) & 0xFF] | gGreenOf[p >> 24] << 16, store + 2 * j + 1,
                    out + 2 * j + 1, m);
    }
}

// gPairLanes index of pixels 0 and 1, or 2 and 3, of a word of indices below 32.
inline uint32_t LowPair(uint32_t p)
{
    return (p & 0x1F) | ((p >> 3) & 0x3E0);
}
inline uint32_t HighPair(uint32_t p)
{
    return ((p >> 16) & 0x1F) | ((p >> 19) & 0x3E0);
}

}  // namespace

// Blue moves three quarters of the way to its new value each frame, green a quarter; red
// has no persistence. Sixteen pixels a step: four words of indices, each pixel's two
// accumulators and two output pixels a word. Indices of 32 and more (which the game's
// drawing never makes) take the slower path of one lookup per pixel.
// (GCC's scheduling before register allocation would spill the masks.)
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-schedule-insns")))
#endif
void ConvertFrameScalar()
{
    const LaneMasks m = {Opaque(0x00FF00FFu), Opaque(0xF800F800u), Opaque(0x07E007E0u)};
    const AliasWord* in = reinterpret_cast<const AliasWord*>(gCanvas.FrameBuffer);
    const AliasWord* const end = in + kCanvasBytes / 4;
    AliasWord* store = reinterpret_cast<AliasWord*>(gScreen.PersistenceStore);
    AliasWord* out = reinterpret_cast<AliasWord*>(gScreen.OutputBuffer);
    const uint32_t* blueRed = gPairLanes;
    const uint32_t* green = gPairLanes + 1;
    do {
        const uint32_t w[4] = {in[0], in[1], in[2], in[3]};
        if (__builtin_expect(((w[0] | w[1] | w[2] | w[3]) & 0xE0E0E0E0u) != 0, 0)) {
            ConvertAnyWords(w, store, out, m);
        } else {
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                uint32_t k = LowPair(w[j]);
                ConvertPair(blueRed[2 * k], green[2 * k], store + 2 * j, out + 2 * j, m);
                k = HighPair(w[j]);
                ConvertPair(blueRed[2 * k], green[2 * k], store + 2 * j + 1, out + 2 * j + 1, m);
            }
        }
        in += 4;
        store += 8;
        out += 8;
    } while (in != end);
}

#ifdef COVERT_HAVE_AVX2_PATH
namespace {

// The red, green and blue bytes of each index of `p`, looked up with byte shuffles in the
// tables of the two banks (each 128-bit lane with its own copy): an index of the other bank
// (or of 32 and above, which shows black) gets the shuffle's top bit, which yields 0.
// Red is stored as its five output bits at the top of the byte.
struct Avx2Colours {
    __m256i lo[3], hi[3];
};
__attribute__((target("avx2"))) Avx2Colours LoadAvx2Colours()
{
    alignas(32) uint8_t table[6][32];
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 32; ++k) {
            table[2 * ch][k] = static_cast<uint8_t>(ch == 0 ? gScreen.Palette[k & 15][0] & 0xF8
                                                            : gScreen.Palette[k & 15][ch]);
            table[2 * ch + 1][k] =
                static_cast<uint8_t>(ch == 0 ? gScreen.Palette[16 + (k & 15)][0] & 0xF8
                                             : gScreen.Palette[16 + (k & 15)][ch]);
        }
    Avx2Colours c;
    for (int ch = 0; ch < 3; ++ch) {
        c.lo[ch] = _mm256_load_si256(reinterpret_cast<const __m256i*>(table[2 * ch]));
        c.hi[ch] = _mm256_load_si256(reinterpret_cast<const __m256i*>(table[2 * ch + 1]));
    }
    return c;
}

// 16 pixels in 16-bit lanes, in pixel order: their red (output bits at the top of the low
// byte), green and blue, and their word of accumulators; writes the new accumulators and
// the RGB565 pixels.
__attribute__((target("avx2"))) inline void ConvertLanesAvx2(__m256i r, __m256i g, __m256i b,
                                                             uint16_t* store, uint16_t* out)
{
    const __m256i byteMask = _mm256_set1_epi16(0x00FF);
    const __m256i greenMask = _mm256_set1_epi16(0x07E0);
    const __m256i acc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(store));
    const __m256i a = _mm256_and_si256(acc, byteMask);
    const __m256i c = _mm256_srli_epi16(acc, 8);
    const __m256i s = _mm256_add_epi16(a, _mm256_add_epi16(b, _mm256_add_epi16(b, b)));
    const __m256i t = _mm256_add_epi16(g, _mm256_add_epi16(c, _mm256_add_epi16(c, c)));
    // New accumulators are at most 255: (t >> 2) << 8 is (t << 6) with the low byte cleared.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(store),
                        _mm256_or_si256(_mm256_srli_epi16(s, 2),
                                        _mm256_andnot_si256(byteMask, _mm256_slli_epi16(t, 6))));
    // Green's six bits: (t >> 4) << 5 is (t << 1) with its low five bits cleared.
    const __m256i o =
        _mm256_or_si256(_mm256_slli_epi16(r, 8),
                        _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(t, 1), greenMask),
                                        _mm256_srli_epi16(s, 5)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), o);
}

// The conversion, 32 pixels at a time.
__attribute__((target("avx2"))) void ConvertFrameAvx2()
{
    const Avx2Colours colours = LoadAvx2Colours();
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i high4 = _mm256_set1_epi8(static_cast<char>(0xF0));
    const __m256i bank1 = _mm256_set1_epi8(0x10);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i flag = _mm256_set1_epi8(static_cast<char>(0x80));
    for (int i = 0; i < kCanvasBytes; i += 32) {
        const __m256i p =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gCanvas.FrameBuffer + i));
        const __m256i k = _mm256_and_si256(p, low4);
        const __m256i top = _mm256_and_si256(p, high4);
        const __m256i idxLo =
            _mm256_or_si256(k, _mm256_andnot_si256(_mm256_cmpeq_epi8(top, zero), flag));
        const __m256i idxHi =
            _mm256_or_si256(k, _mm256_andnot_si256(_mm256_cmpeq_epi8(top, bank1), flag));
        __m256i rgb[3];
        for (int ch = 0; ch < 3; ++ch)
            rgb[ch] = _mm256_or_si256(_mm256_shuffle_epi8(colours.lo[ch], idxLo),
                                      _mm256_shuffle_epi8(colours.hi[ch], idxHi));
        // Bytes to 16-bit lanes in pixel order: pixels 0-15, then 16-31.
        for (int half = 0; half < 2; ++half) {
            __m256i lanes[3];
            for (int ch = 0; ch < 3; ++ch)
                lanes[ch] = _mm256_cvtepu8_epi16(half ? _mm256_extracti128_si256(rgb[ch], 1)
                                                      : _mm256_castsi256_si128(rgb[ch]));
            ConvertLanesAvx2(lanes[0], lanes[1], lanes[2], gScreen.PersistenceStore + i + 16 * half,
                             gScreen.OutputBuffer + i + 16 * half);
        }
    }
}

// The same, 64 pixels at a time, where the CPU has AVX-512BW.
__attribute__((target("avx512bw"))) inline void ConvertLanesAvx512(__m512i r, __m512i g, __m512i b,
                                                                   uint16_t* store, uint16_t* out)
{
    const __m512i byteMask = _mm512_set1_epi16(0x00FF);
    const __m512i highByte = _mm512_set1_epi16(static_cast<short>(0xFF00));
    const __m512i greenMask = _mm512_set1_epi16(0x07E0);
    const __m512i acc = _mm512_loadu_si512(store);
    const __m512i a = _mm512_and_si512(acc, byteMask);
    const __m512i c = _mm512_srli_epi16(acc, 8);
    const __m512i s = _mm512_add_epi16(a, _mm512_add_epi16(b, _mm512_add_epi16(b, b)));
    const __m512i t = _mm512_add_epi16(g, _mm512_add_epi16(c, _mm512_add_epi16(c, c)));
    _mm512_storeu_si512(store,
                        _mm512_or_si512(_mm512_srli_epi16(s, 2),
                                        _mm512_and_si512(_mm512_slli_epi16(t, 6), highByte)));
    const __m512i o =
        _mm512_or_si512(_mm512_slli_epi16(r, 8),
                        _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(t, 1), greenMask),
                                        _mm512_srli_epi16(s, 5)));
    _mm512_storeu_si512(out, o);
}

__attribute__((target("avx512bw"))) void ConvertFrameAvx512()
{
    alignas(64) uint8_t table[6][64];
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 64; ++k) {
            table[2 * ch][k] = static_cast<uint8_t>(ch == 0 ? gScreen.Palette[k & 15][0] & 0xF8
                                                            : gScreen.Palette[k & 15][ch]);
            table[2 * ch + 1][k] =
                static_cast<uint8_t>(ch == 0 ? gScreen.Palette[16 + (k & 15)][0] & 0xF8
                                             : gScreen.Palette[16 + (k & 15)][ch]);
        }
    const __m512i low4 = _mm512_set1_epi8(0x0F);
    const __m512i high4 = _mm512_set1_epi8(static_cast<char>(0xF0));
    const __m512i bank1 = _mm512_set1_epi8(0x10);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i flag = _mm512_set1_epi8(static_cast<char>(0x80));
    __m512i lo[3], hi[3];
    for (int ch = 0; ch < 3; ++ch) {
        lo[ch] = _mm512_load_si512(table[2 * ch]);
        hi[ch] = _mm512_load_si512(table[2 * ch + 1]);
    }
    for (int i = 0; i < kCanvasBytes; i += 64) {
        const __m512i p = _mm512_loadu_si512(gCanvas.FrameBuffer + i);
        const __m512i k = _mm512_and_si512(p, low4);
        const __m512i top = _mm512_and_si512(p, high4);
        const __m512i idxLo = _mm512_mask_mov_epi8(flag, _mm512_cmpeq_epi8_mask(top, zero), k);
        const __m512i idxHi = _mm512_mask_mov_epi8(flag, _mm512_cmpeq_epi8_mask(top, bank1), k);
        // Through memory to the two halves (GCC 12's half-extracting intrinsics warn).
        alignas(64) uint8_t rgb[3][64];
        for (int ch = 0; ch < 3; ++ch)
            _mm512_store_si512(rgb[ch], _mm512_or_si512(_mm512_shuffle_epi8(lo[ch], idxLo),
                                                        _mm512_shuffle_epi8(hi[ch], idxHi)));
        for (int half = 0; half < 2; ++half) {
            __m512i lanes[3];
            for (int ch = 0; ch < 3; ++ch)
                lanes[ch] = _mm512_cvtepu8_epi16(
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(rgb[ch] + 32 * half)));
            ConvertLanesAvx512(lanes[0], lanes[1], lanes[2],
                               gScreen.PersistenceStore + i + 32 * half,
                               gScreen.OutputBuffer + i + 32 * half);
        }
    }
}

const bool HaveAvx2 = __builtin_cpu_supports("avx2");
const bool HaveAvx512 = __builtin_cpu_supports("avx512bw");

}  // namespace
#endif

bool ConvertFrameWith(ConversionPath path)
{
    switch (path) {
    case ConversionPath::kPortable: ConvertFrameScalar(); return true;
#ifdef COVERT_HAVE_AVX2_PATH
    case ConversionPath::kAvx2:
        if (!HaveAvx2)
            return false;
        ConvertFrameAvx2();
        return true;
    case ConversionPath::kAvx512:
        if (!HaveAvx512)
            return false;
        ConvertFrameAvx512();
        return true;
#endif
    default: return false;
    }
}

void ConvertFrame()
{
#ifdef COVERT_HAVE_AVX2_PATH
    if (HaveAvx512) {
        ConvertFrameAvx512();
        return;
    }
    if (HaveAvx2) {
        ConvertFrameAvx2();
        return;
    }
#endif
    ConvertFrameScalar();
}

void PaceFrame()
{
    // At least 40 ms between frame starts, by unsigned difference so the tick wrap is harmless.
    while (static_cast<uint32_t>(gLoop.TicksNow - gLoop.TicksAtLastFrame) <= 39) {
        gLoop.TicksNow = Dev()->Ticks();
        Dev()->Delay(1);
    }
    gLoop.TicksAtLastFrame = gLoop.TicksNow;
}
