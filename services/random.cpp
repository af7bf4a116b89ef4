// random.cpp -- the random table (each byte value exactly four times, in a fixed
// shuffled order worked out at compile time) and its cursor.
#include "services/random.h"

#include <array>

namespace {

constexpr std::array<uint8_t, 1024> MakeTable()
{
    std::array<uint8_t, 1024> t{};
    for (int i = 0; i < 1024; ++i)
        t[i] = static_cast<uint8_t>(i & 255);
    // Fisher-Yates over a fixed 32-bit LCG: the order is part of the program.
    uint32_t state = 0x2F6B1D3Au;
    for (int i = 1023; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        const int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
        const uint8_t tmp = t[i];
        t[i] = t[j];
        t[j] = tmp;
    }
    return t;
}

constexpr std::array<uint8_t, 1024> kTable = MakeTable();

}  // namespace

const uint8_t RandomTable[1024] = {
#define R(i) kTable[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) \
    R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0),   R64(64),  R64(128), R64(192), R64(256), R64(320), R64(384), R64(448),
    R64(512), R64(576), R64(640), R64(704), R64(768), R64(832), R64(896), R64(960),
#undef R64
#undef R8
#undef R
};

uint16_t gRandomCursor = 0;

uint8_t RandomBits(int n)
{
    const uint8_t v = RandomTable[gRandomCursor];
    gRandomCursor = static_cast<uint16_t>((gRandomCursor + 1) & 1023);
    return static_cast<uint8_t>(v & ((1u << n) - 1u));
}

void ResetRandomState()
{
    gRandomCursor = 0;
}
