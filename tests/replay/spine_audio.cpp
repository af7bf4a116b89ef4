// Headless audio keeps time by clip length: ChannelBusy follows the real WAV duration,
// and the trace lists every audio call of a pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "covert_run.h"

namespace {

// A mono 16-bit PCM WAVE file of `samples` samples at `rate` Hz.
void WriteWave(const std::string& path, int samples, int rate)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) std::fputc((v >> (8 * i)) & 255, f); };
    auto u16 = [&](uint16_t v) { std::fputc(v & 255, f); std::fputc(v >> 8, f); };
    std::fputs("RIFF", f);
    u32(36 + 2 * samples);
    std::fputs("WAVEfmt ", f);
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    std::fputs("data", f);
    u32(2 * samples);
    for (int i = 0; i < samples; ++i)
        u16(0);
    std::fclose(f);
}

// START polled in pass 0 asks for the menu in pass 1, entered in pass 2; A polled in
// pass 5 chooses New Game in pass 6, which speaks clip 0.
const char kChooseNewGame[] = "0 START\n5 A\n";

TEST(HeadlessAudio, ChannelBusyLastsAsLongAsTheClip)
{
    const struct {
        int samples;      // at 22050 Hz
        int busyPasses;   // 40 ms each, rounded up
    } cases[] = {{2205, 3}, {882, 1}, {883, 2}, {22050, 25}};
    for (const auto& c : cases) {
        const std::string root = MakeDataDir(false);
        WriteWave(root + "/data/e0.wav", c.samples, 22050);
        const RunResult r = RunCovert({"--frames", "40", "--data", root}, kChooseNewGame);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.trace[6].Raw("events"), "[[\"speech\",0]]");
        for (int pass = 0; pass < 40; ++pass) {
            const bool busy = pass >= 6 && pass < 6 + c.busyPasses;
            EXPECT_EQ(r.trace[pass].Int("ChannelBusy"), busy ? 1 : 0)
                << c.samples << " samples, pass " << pass;
        }
    }
}

TEST(HeadlessAudio, MissingClipPlaysNothing)
{
    const std::string root = MakeDataDir(false);
    const RunResult r = RunCovert({"--frames", "20", "--data", root}, kChooseNewGame);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace[6].Raw("events"), "[[\"speech\",0]]");
    for (const TraceLine& line : r.trace)
        EXPECT_EQ(line.Int("ChannelBusy"), 0);
}

TEST(HeadlessAudio, VolumeKeysAndMusicAppearAsEvents)
{
    const std::string root = MakeDataDir(false);
    const RunResult r = RunCovert({"--frames", "12", "--data", root}, "0 START\n3-4 VOLDOWN\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace[2].Raw("events"), "[[\"music\",1]]");   // the menu, entered a pass after START
    EXPECT_EQ(r.trace[3].Raw("events"), "[[\"volume\",95]]");
    EXPECT_EQ(r.trace[4].Raw("events"), "[[\"volume\",90]]");
    EXPECT_EQ(r.trace[4].Int("VolumeBarCountdown"), 20);
    EXPECT_EQ(r.trace[11].Int("VolumeBarCountdown"), 13);
}

}  // namespace
