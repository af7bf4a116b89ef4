// Conversion through the palette with per-channel persistence, pacing and ChannelBusy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "device/device.h"
#include "services/canvas.h"
#include "services/pass_input.h"
#include "services/present.h"
#include "services/state.h"

#include "null_device.h"

namespace {

// The tests write palette indices to the canvas, convert them to RGB565 and compare the output and
// the per-pixel store with worked values, with a model of the rule, or between conversion paths.
// Blue and green carry over from frame to frame through that store, while red follows the current
// index alone. Results therefore depend on how many frames ran before, and the fixture resets the
// state for each test. The last test drives frame pacing and the channel sample from a clock it
// controls.
struct Channels {
    int r, g, b;
};

Channels Pixel0()
{
    // Five bits of red, six of green and five of blue, so full white reads 31, 63, 31.
    const uint16_t p = gScreen.OutputBuffer[0];
    return {p >> 11, (p >> 5) & 63, p & 31};
}

class Persistence : public ::testing::Test {
protected:
    void SetUp() override
    {
        // BuildPalette comes after the resets so that they cannot undo it. The fade tests also
        // count on the accumulators starting at zero.
        ResetServicesState();
        ResetCanvasState();
        BuildPalette();
    }
};

TEST_F(Persistence, PaletteHoldsBothBanks)
{
    EXPECT_EQ(gScreen.Palette[6][0], 0xAA);
    EXPECT_EQ(gScreen.Palette[6][1], 0x55);
    EXPECT_EQ(gScreen.Palette[16][0], 0x20);
    EXPECT_EQ(gScreen.Palette[31][2], 0xEF);
    // The two banks fill entries 0 to 31. Entry 32 is the first beyond them, and the OR is zero
    // only if all three channels are.
    EXPECT_EQ(gScreen.Palette[32][0] | gScreen.Palette[32][1] | gScreen.Palette[32][2], 0);
}

// From an empty store, white (255) gives red 255 / 8 = 31, green 255 / 16 = 15 and blue 3 * 255 /
// 32 = 23. Blue takes three quarters of the new colour, green only one quarter, so green fades in
// more slowly.
TEST_F(Persistence, FirstWhiteFrameFadesIn)
{
    gCanvas.FrameBuffer[0] = 15;
    ConvertFrame();
    EXPECT_EQ(Pixel0().r, 31);
    EXPECT_EQ(Pixel0().g, 15);
    EXPECT_EQ(Pixel0().b, 23);
}

TEST_F(Persistence, WhiteConvergesThenDecaysToBlack)
{
    gCanvas.FrameBuffer[0] = 15;
    for (int i = 0; i < 200; ++i)
        ConvertFrame();
    // Integer division stops both short of 255: blue stays at (254 + 765) / 4 = 254 and green at
    // (3 * 252 + 255) / 4 = 252. The output still reaches full 31 and 63.
    EXPECT_EQ(gScreen.PersistenceStore[0] & 0xFF, 254);  // blue
    EXPECT_EQ(gScreen.PersistenceStore[0] >> 8, 252);    // green
    EXPECT_EQ(Pixel0().b, 31);
    EXPECT_EQ(Pixel0().g, 63);

    gCanvas.FrameBuffer[0] = 0;
    // Blue keeps a quarter per frame: 254 / 32 = 7, then 63 / 32 = 1. Green keeps three quarters:
    // 756 / 16 = 47, then 567 / 16 = 35.
    const std::vector<int> blue = {7, 1, 0, 0};
    const std::vector<int> green = {47, 35, 26, 19, 14, 10, 8, 6, 4, 3, 2, 1, 1, 0, 0};
    for (size_t f = 0; f < green.size(); ++f) {
        ConvertFrame();
        EXPECT_EQ(Pixel0().r, 0) << "frame " << f;
        EXPECT_EQ(Pixel0().g, green[f]) << "frame " << f;
        if (f < blue.size()) {
            EXPECT_EQ(Pixel0().b, blue[f]) << "frame " << f;
        }
    }
}

TEST_F(Persistence, IndicesFrom32ShowBlack)
{
    gCanvas.FrameBuffer[0] = 15;
    for (int i = 0; i < 50; ++i)
        ConvertFrame();
    for (int v : {32, 100, 255}) {
        gCanvas.FrameBuffer[0] = static_cast<uint8_t>(v);
        for (int i = 0; i < 50; ++i)
            ConvertFrame();
        EXPECT_EQ(gScreen.OutputBuffer[0], 0) << v;
        // White again before the next index, so that each one has to decay from a lit pixel and
        // cannot pass on leftover black.
        gCanvas.FrameBuffer[0] = 15;
        for (int i = 0; i < 50; ++i)
            ConvertFrame();
    }
}

TEST_F(Persistence, PortableFormFollowsTheRulePixelByPixel)
{
    // Every index against accumulators from all over 0..255 (neighbours differ, so a
    // carry or a lane mixed up between pixels shows), frame after frame.
    static uint8_t blue[kCanvasBytes], green[kCanvasBytes];
    for (int i = 0; i < kCanvasBytes; ++i) {
        blue[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        green[i] = static_cast<uint8_t>(255 - i * 13 - (i >> 10));
        gScreen.PersistenceStore[i] = static_cast<uint16_t>(blue[i] | green[i] << 8);
    }
    // Frames of indices below 32 only (the game's own), then of any index, then mixed in
    // blocks: every choice between the two ways of looking colours up.
    for (int frame = 0; frame < 6; ++frame) {
        for (int i = 0; i < kCanvasBytes; ++i) {
            const uint8_t any = static_cast<uint8_t>(i * 5 + frame * 77 + (i >> 8));
            // In every third frame two of three 24-pixel blocks are masked to 0..31 and the third
            // keeps any index.
            gCanvas.FrameBuffer[i] =
                frame % 3 == 0 || (frame % 3 == 2 && (i / 24) % 3) ? any & 31 : any;
        }
        ASSERT_TRUE(ConvertFrameWith(ConversionPath::kPortable));
        for (int i = 0; i < kCanvasBytes; ++i) {
            const uint8_t* c = gScreen.Palette[gCanvas.FrameBuffer[i]];
            // Neither sum exceeds 255 + 3 * 255 = 1020, so 1020 / 32 = 31 and 1020 / 16 = 63 fit
            // their fields without clamping. The output is taken from the full sums, not from the
            // divided values that are stored.
            const int s = blue[i] + 3 * c[2], t = 3 * green[i] + c[1];
            blue[i] = static_cast<uint8_t>(s / 4);
            green[i] = static_cast<uint8_t>(t / 4);
            const int expected = (c[0] / 8) << 11 | (t / 16) << 5 | s / 32;
            ASSERT_EQ(gScreen.OutputBuffer[i], expected) << "frame " << frame << " pixel " << i;
            ASSERT_EQ(gScreen.PersistenceStore[i], blue[i] | green[i] << 8)
                << "frame " << frame << " pixel " << i;
        }
    }
}

TEST_F(Persistence, FastPathsMatchThePortableOne)
{
    // Every index value, changing from frame to frame, through the portable conversion
    // and each fast one this CPU has.
    static uint16_t store[kCanvasBytes];
    static uint16_t out[kCanvasBytes];
    for (ConversionPath path : {ConversionPath::kAvx2, ConversionPath::kAvx512}) {
        // Each path starts from an empty store, whatever the path before it left behind.
        std::memset(gScreen.PersistenceStore, 0, sizeof gScreen.PersistenceStore);
        for (int frame = 0; frame < 12; ++frame) {
            for (int i = 0; i < kCanvasBytes; ++i)
                gCanvas.FrameBuffer[i] =
                    static_cast<uint8_t>((i * 37 + frame * 101 + (i >> 9) * frame) & 255);
            std::memcpy(store, gScreen.PersistenceStore, sizeof store);
            ConvertFrameScalar();
            std::memcpy(out, gScreen.OutputBuffer, sizeof out);
            // Puts the accumulators from before the scalar run back in place and keeps the scalar
            // result in `store`. Both conversions thus start from the same state; without the swap
            // the fast path would run one frame ahead.
            std::swap_ranges(store, store + kCanvasBytes, gScreen.PersistenceStore);
            if (!ConvertFrameWith(path))
                break;  // not on this CPU
            ASSERT_EQ(std::memcmp(out, gScreen.OutputBuffer, sizeof out), 0)
                << static_cast<int>(path) << " frame " << frame;
            ASSERT_EQ(std::memcmp(store, gScreen.PersistenceStore, sizeof store), 0)
                << static_cast<int>(path) << " frame " << frame;
        }
    }
}

// A clock the test sets; counts tick reads and delays.
class FakeClock final : public NullDevice {
public:
    uint32_t now = 0;
    int reads = 0, delays = 0;
    bool playing = false;
    uint32_t Ticks() override
    {
        ++reads;
        return now;
    }
    // Delay moves the clock itself, so a loop that waits for time to pass comes to an end.
    void Delay(uint32_t ms) override
    {
        ++delays;
        now += ms;
    }
    bool SoundPlaying() override { return playing; }
};

TEST_F(Persistence, PacingWaitsFortyMillisecondsAcrossTheTickWrap)
{
    FakeClock clock;
    SetDevice(&clock);
    // The last two starts wrap past zero during the wait; an unsigned difference still yields 40.
    const struct {
        uint32_t start;
    } cases[] = {{0}, {1000}, {0xFFFFFFF0u}, {0xFFFFFFFFu}};
    for (const auto& c : cases) {
        gLoop.TicksAtLastFrame = c.start;
        gLoop.TicksNow = c.start;
        clock.now = c.start;
        clock.reads = clock.delays = 0;
        PaceFrame();
        EXPECT_EQ(static_cast<uint32_t>(gLoop.TicksAtLastFrame - c.start), 40u) << c.start;
        // The clock is read before each 1 ms delay: the reading of 40 ends the wait, but its delay
        // still follows, leaving the clock at 41. The late frame then reads 41 + 100 = 141, which
        // is 101 after 40.
        EXPECT_EQ(clock.delays, 41) << c.start;
        // A frame whose work took longer still reads the clock and waits once.
        clock.now += 100;
        clock.reads = clock.delays = 0;
        const uint32_t before = gLoop.TicksAtLastFrame;
        PaceFrame();
        EXPECT_EQ(clock.reads, 1);
        EXPECT_EQ(clock.delays, 1);
        EXPECT_EQ(gLoop.TicksAtLastFrame - before, 101u);
    }
    PassInput input;
    clock.playing = true;
    SampleChannelBusy(0, input);
    EXPECT_TRUE(input.channelBusy);
    clock.playing = false;
    // The same input still holds true from the call above, so the sample has to overwrite it with
    // false.
    SampleChannelBusy(1, input);
    EXPECT_FALSE(input.channelBusy);
    // The clock is a local object and this fixture has no TearDown, so the pointer is cleared
    // here.
    SetDevice(nullptr);
}

}  // namespace
