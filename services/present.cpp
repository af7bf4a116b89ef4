// present.cpp -- palette, the RGB565 conversion with per-channel persistence, pacing.
#include "services/present.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define COVERT_HAVE_AVX2_PATH 1
#endif

#include "device/device.h"
#include "services/automation.h"
#include "services/input.h"
#include "services/state.h"

namespace {

constexpr uint32_t kPaletteRGB[32] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    0x202020, 0x0000BA, 0x00BA00, 0x00BABA, 0xBA0000, 0xBA00BA, 0xBA6500, 0xBABABA,
    0x656565, 0x6565EF, 0x65EF65, 0x65EFEF, 0xEF6565, 0xEF65EF, 0xEFEF65, 0xEFEFEF,
};

// Per palette index, precomputed once: 3 x blue in bits 0-9, green in bits 10-17,
// red's five output bits in bits 18-22.
uint32_t PackedColour[256];

}  // namespace

void BuildPalette()
{
    for (int i = 0; i < 32; ++i) {
        Palette[i][0] = static_cast<uint8_t>(kPaletteRGB[i] >> 16);
        Palette[i][1] = static_cast<uint8_t>(kPaletteRGB[i] >> 8);
        Palette[i][2] = static_cast<uint8_t>(kPaletteRGB[i]);
    }
    for (int i = 0; i < 256; ++i) {
        PackedColour[i] = static_cast<uint32_t>(Palette[i][0] >> 3) << 18 |
                          static_cast<uint32_t>(Palette[i][1]) << 10 | 3u * Palette[i][2];
    }
}

void ConvertFrameScalar()
{
    // Blue moves three quarters of the way to its new value each frame, green a quarter;
    // red has no persistence. Local restrict pointers let the compiler keep the loop tight.
    const uint8_t* __restrict in = FrameBuffer;
    uint8_t* __restrict blue = PersistenceBlue;
    uint8_t* __restrict green = PersistenceGreen;
    uint16_t* __restrict out = OutputBuffer;
    const uint32_t* __restrict colour = PackedColour;
    for (int i = 0; i < kCanvasBytes; ++i) {
        const uint32_t c = colour[in[i]];
        const uint32_t s = blue[i] + (c & 0x3FF);
        const uint32_t t = 3u * green[i] + ((c >> 10) & 0xFF);
        blue[i] = static_cast<uint8_t>(s >> 2);
        green[i] = static_cast<uint8_t>(t >> 2);
        out[i] = static_cast<uint16_t>((c >> 18 << 11) | (t >> 4) << 5 | (s >> 5));
    }
}

#ifdef COVERT_HAVE_AVX2_PATH
namespace {

// The same conversion, 32 pixels at a time: the 32 palette entries are looked up with byte
// shuffles (each 128-bit lane with its own copy of the tables), the persistence runs in
// 16-bit lanes.
__attribute__((target("avx2"))) void ConvertFrameAvx2()
{
    alignas(32) uint8_t table[6][32];
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 32; ++k) {
            // Red is stored as its five output bits at the top of the byte, ready to be the
            // high byte of an output pixel.
            table[2 * ch][k] = static_cast<uint8_t>(ch == 0 ? Palette[k & 15][0] & 0xF8 : Palette[k & 15][ch]);
            table[2 * ch + 1][k] =
                static_cast<uint8_t>(ch == 0 ? Palette[16 + (k & 15)][0] & 0xF8 : Palette[16 + (k & 15)][ch]);
        }
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i high4 = _mm256_set1_epi8(static_cast<char>(0xF0));
    const __m256i bank1 = _mm256_set1_epi8(0x10);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i flag = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i byteMask = _mm256_set1_epi16(0x00FF);
    const __m256i greenMask = _mm256_set1_epi16(0x07E0);
    const __m256i rLo = _mm256_load_si256(reinterpret_cast<const __m256i*>(table[0]));
    const __m256i rHi = _mm256_load_si256(reinterpret_cast<const __m256i*>(table[1]));
    const __m256i gLo = _mm256_load_si256(reinterpret_cast<const __m256i*>(table[2]));
    const __m256i gHi = _mm256_load_si256(reinterpret_cast<const __m256i*>(table[3]));
    const __m256i bLo = _mm256_load_si256(reinterpret_cast<const __m256i*>(table[4]));
    const __m256i bHi = _mm256_load_si256(reinterpret_cast<const __m256i*>(table[5]));
    for (int i = 0; i < kCanvasBytes; i += 32) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(FrameBuffer + i));
        const __m256i k = _mm256_and_si256(p, low4);
        const __m256i top = _mm256_and_si256(p, high4);
        // A shuffle index with its top bit set yields 0: indices of the other bank (and
        // 32 and above, which show black) get that bit.
        const __m256i idxLo = _mm256_or_si256(k, _mm256_andnot_si256(_mm256_cmpeq_epi8(top, zero), flag));
        const __m256i idxHi = _mm256_or_si256(k, _mm256_andnot_si256(_mm256_cmpeq_epi8(top, bank1), flag));
        const __m256i r = _mm256_or_si256(_mm256_shuffle_epi8(rLo, idxLo), _mm256_shuffle_epi8(rHi, idxHi));
        const __m256i g = _mm256_or_si256(_mm256_shuffle_epi8(gLo, idxLo), _mm256_shuffle_epi8(gHi, idxHi));
        const __m256i b = _mm256_or_si256(_mm256_shuffle_epi8(bLo, idxLo), _mm256_shuffle_epi8(bHi, idxHi));
        __m256i* blueAt = reinterpret_cast<__m256i*>(PersistenceBlue + i);
        __m256i* greenAt = reinterpret_cast<__m256i*>(PersistenceGreen + i);
        const __m256i blue = _mm256_loadu_si256(blueAt);
        const __m256i green = _mm256_loadu_si256(greenAt);
        // Work in 16-bit lanes split by masks and shifts rather than byte shuffles (which
        // all compete for one port): E holds the even pixels, O the odd ones.
        const __m256i bE = _mm256_and_si256(b, byteMask), bO = _mm256_srli_epi16(b, 8);
        const __m256i gE = _mm256_and_si256(g, byteMask), gO = _mm256_srli_epi16(g, 8);
        // Red's byte moved to (even) or kept in (odd) the high byte is already in place.
        const __m256i rE = _mm256_slli_epi16(r, 8), rO = _mm256_andnot_si256(byteMask, r);
        const __m256i aE = _mm256_and_si256(blue, byteMask), aO = _mm256_srli_epi16(blue, 8);
        const __m256i cE = _mm256_and_si256(green, byteMask), cO = _mm256_srli_epi16(green, 8);
        const __m256i sE = _mm256_add_epi16(aE, _mm256_add_epi16(bE, _mm256_add_epi16(bE, bE)));
        const __m256i sO = _mm256_add_epi16(aO, _mm256_add_epi16(bO, _mm256_add_epi16(bO, bO)));
        const __m256i tE = _mm256_add_epi16(gE, _mm256_add_epi16(cE, _mm256_add_epi16(cE, cE)));
        const __m256i tO = _mm256_add_epi16(gO, _mm256_add_epi16(cO, _mm256_add_epi16(cO, cO)));
        // New accumulators are at most 255: (x >> 2) << 8 is (x << 6) with the low byte cleared.
        _mm256_storeu_si256(blueAt, _mm256_or_si256(_mm256_srli_epi16(sE, 2),
                                                    _mm256_andnot_si256(byteMask, _mm256_slli_epi16(sO, 6))));
        _mm256_storeu_si256(greenAt, _mm256_or_si256(_mm256_srli_epi16(tE, 2),
                                                     _mm256_andnot_si256(byteMask, _mm256_slli_epi16(tO, 6))));
        // Green's six bits: (t >> 4) << 5 is (t << 1) with its low five bits cleared.
        const __m256i oE = _mm256_or_si256(
            rE,
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(tE, 1), greenMask), _mm256_srli_epi16(sE, 5)));
        const __m256i oO = _mm256_or_si256(
            rO,
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(tO, 1), greenMask), _mm256_srli_epi16(sO, 5)));
        // Interleave back to pixel order: per 128-bit lane, lo = pixels 0-7 | 16-23 and
        // hi = 8-15 | 24-31.
        const __m256i lo = _mm256_unpacklo_epi16(oE, oO);
        const __m256i hi = _mm256_unpackhi_epi16(oE, oO);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(OutputBuffer + i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(OutputBuffer + i + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
}

// The AVX2 conversion widened to 64 pixels a step, where the CPU has AVX-512BW.
__attribute__((target("avx512bw"))) void ConvertFrameAvx512()
{
    alignas(64) uint8_t table[6][64];
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 64; ++k) {
            table[2 * ch][k] = static_cast<uint8_t>(ch == 0 ? Palette[k & 15][0] & 0xF8 : Palette[k & 15][ch]);
            table[2 * ch + 1][k] =
                static_cast<uint8_t>(ch == 0 ? Palette[16 + (k & 15)][0] & 0xF8 : Palette[16 + (k & 15)][ch]);
        }
    const __m512i low4 = _mm512_set1_epi8(0x0F);
    const __m512i high4 = _mm512_set1_epi8(static_cast<char>(0xF0));
    const __m512i bank1 = _mm512_set1_epi8(0x10);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i flag = _mm512_set1_epi8(static_cast<char>(0x80));
    const __m512i byteMask = _mm512_set1_epi16(0x00FF);
    const __m512i highByte = _mm512_set1_epi16(static_cast<short>(0xFF00));
    const __m512i greenMask = _mm512_set1_epi16(0x07E0);
    const __m512i rLo = _mm512_load_si512(table[0]), rHi = _mm512_load_si512(table[1]);
    const __m512i gLo = _mm512_load_si512(table[2]), gHi = _mm512_load_si512(table[3]);
    const __m512i bLo = _mm512_load_si512(table[4]), bHi = _mm512_load_si512(table[5]);
    // 128-bit chunks of lo/hi back to pixel order.
    const __m512i firstHalf = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i secondHalf = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    for (int i = 0; i < kCanvasBytes; i += 64) {
        const __m512i p = _mm512_loadu_si512(FrameBuffer + i);
        const __m512i k = _mm512_and_si512(p, low4);
        const __m512i top = _mm512_and_si512(p, high4);
        const __m512i idxLo = _mm512_mask_mov_epi8(flag, _mm512_cmpeq_epi8_mask(top, zero), k);
        const __m512i idxHi = _mm512_mask_mov_epi8(flag, _mm512_cmpeq_epi8_mask(top, bank1), k);
        const __m512i r = _mm512_or_si512(_mm512_shuffle_epi8(rLo, idxLo), _mm512_shuffle_epi8(rHi, idxHi));
        const __m512i g = _mm512_or_si512(_mm512_shuffle_epi8(gLo, idxLo), _mm512_shuffle_epi8(gHi, idxHi));
        const __m512i b = _mm512_or_si512(_mm512_shuffle_epi8(bLo, idxLo), _mm512_shuffle_epi8(bHi, idxHi));
        const __m512i blue = _mm512_loadu_si512(PersistenceBlue + i);
        const __m512i green = _mm512_loadu_si512(PersistenceGreen + i);
        const __m512i bE = _mm512_and_si512(b, byteMask), bO = _mm512_srli_epi16(b, 8);
        const __m512i gE = _mm512_and_si512(g, byteMask), gO = _mm512_srli_epi16(g, 8);
        const __m512i rE = _mm512_slli_epi16(r, 8), rO = _mm512_and_si512(r, highByte);
        const __m512i aE = _mm512_and_si512(blue, byteMask), aO = _mm512_srli_epi16(blue, 8);
        const __m512i cE = _mm512_and_si512(green, byteMask), cO = _mm512_srli_epi16(green, 8);
        const __m512i sE = _mm512_add_epi16(aE, _mm512_add_epi16(bE, _mm512_add_epi16(bE, bE)));
        const __m512i sO = _mm512_add_epi16(aO, _mm512_add_epi16(bO, _mm512_add_epi16(bO, bO)));
        const __m512i tE = _mm512_add_epi16(gE, _mm512_add_epi16(cE, _mm512_add_epi16(cE, cE)));
        const __m512i tO = _mm512_add_epi16(gO, _mm512_add_epi16(cO, _mm512_add_epi16(cO, cO)));
        _mm512_storeu_si512(PersistenceBlue + i, _mm512_or_si512(_mm512_srli_epi16(sE, 2),
                                                                 _mm512_and_si512(_mm512_slli_epi16(sO, 6), highByte)));
        _mm512_storeu_si512(PersistenceGreen + i, _mm512_or_si512(_mm512_srli_epi16(tE, 2),
                                                                  _mm512_and_si512(_mm512_slli_epi16(tO, 6), highByte)));
        const __m512i oE = _mm512_or_si512(
            rE, _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(tE, 1), greenMask), _mm512_srli_epi16(sE, 5)));
        const __m512i oO = _mm512_or_si512(
            rO, _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(tO, 1), greenMask), _mm512_srli_epi16(sO, 5)));
        const __m512i lo = _mm512_unpacklo_epi16(oE, oO);
        const __m512i hi = _mm512_unpackhi_epi16(oE, oO);
        _mm512_storeu_si512(OutputBuffer + i, _mm512_permutex2var_epi64(lo, firstHalf, hi));
        _mm512_storeu_si512(OutputBuffer + i + 32, _mm512_permutex2var_epi64(lo, secondHalf, hi));
    }
}

const bool HaveAvx2 = __builtin_cpu_supports("avx2");
const bool HaveAvx512 = __builtin_cpu_supports("avx512bw");


}  // namespace
#endif

bool ConvertFrameWith(ConversionPath path)
{
    switch (path) {
    case ConversionPath::kPortable:
        ConvertFrameScalar();
        return true;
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
    default:
        return false;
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

void PresentFrame()
{
    PollInput();
    ConvertFrame();
    Dev()->Present(OutputBuffer);
    // At least 40 ms between frame starts, by unsigned difference so the tick wrap is harmless.
    while (static_cast<uint32_t>(TicksNow - TicksAtLastFrame) <= 39) {
        TicksNow = Dev()->Ticks();
        Dev()->Delay(1);
    }
    TicksAtLastFrame = TicksNow;
    // A button script speaks for the sound card too: its value where it notes one, else
    // the clip-length clock, so a replay hears what the recorded session heard.
    const bool byClipLength = Dev()->PlayingByClipLength(0);
    const bool busy = ScriptActive() ? ScriptChannelBusy(FrameCounter, byClipLength) : Dev()->Playing(0);
    RecordChannelBusy(FrameCounter, busy, byClipLength);
    ChannelBusy = 0;
    if (busy)
        ChannelBusy = 1;
}
