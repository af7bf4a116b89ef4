// Headless audio keeps time by clip length: ChannelBusy follows the real WAV duration,
// and the trace lists every audio call of a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "covert_run.h"
#include "level_fixture.h"
#include "wave_fixture.h"

namespace {

// START polled in pass 0 asks for the menu in pass 1, entered in pass 2; A polled in
// pass 5 chooses New Game in pass 6, which speaks clip 0.
const char kChooseNewGame[] = "0 START\n5 A\n";

TEST(HeadlessAudio, ChannelBusyLastsAsLongAsTheClip)
{
    const struct {
        int samples;     // at 22050 Hz
        int busyPasses;  // 40 ms each, rounded up
    } cases[] = {{2205, 3}, {882, 1}, {883, 2}, {22050, 25}};
    for (const auto& c : cases) {
        const std::string root = MakeDataDir(false);
        WriteBytes(root + "/data/e0.wav", SilentWave(c.samples));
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

// Sound files whose headers the mixer cannot convert (it crashed on them) or whose
// chunks leave the file: both devices take them as missing.
struct BadSound {
    const char* what;
    std::string bytes;
};

std::vector<BadSound> BadSounds()
{
    const std::string samples(4410, '\0');
    auto withFormat = [&](const std::string& format) {
        return WaveFile({WaveChunk("fmt ", format), WaveChunk("data", samples)});
    };
    return {
        {"a rate of 5 Hz", withFormat(WaveFormat(5))},
        {"a rate of 16 Hz", withFormat(WaveFormat(16))},
        {"a rate of 12 MHz", withFormat(WaveFormat(12000000))},
        {"no channels", withFormat(WaveFormat(22050, 0))},
        {"256 channels", withFormat(WaveFormat(22050, 256))},
        {"an AIFF body", AiffFile(5, 2205)},
        {"a data chunk longer than the file",
         WaveFile({WaveChunk("fmt ", WaveFormat(22050)), WaveChunk("data", samples, 0xFFFFFFF0u)})},
        {"a chunk of 0xFFFFFFF8 bytes before the format",
         WaveFile({WaveChunk("LIST", "", 0xFFFFFFF8u), WaveChunk("fmt ", WaveFormat(22050)),
                   WaveChunk("data", samples)})},
    };
}

TEST(BadSoundFiles, HeadlessTakesThemAsMissing)
{
    for (const BadSound& c : BadSounds()) {
        const std::string root = MakeDataDir(false);
        WriteBytes(root + "/data/e0.wav", c.bytes);
        const RunResult r = RunCovert({"--frames", "20", "--data", root}, kChooseNewGame);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        ASSERT_EQ(r.trace[6].Raw("events"), "[[\"speech\",0]]") << c.what;
        EXPECT_EQ(Column(r.trace, "ChannelBusy"), std::vector<long long>(20, 0)) << c.what;
    }
}

TEST(BadSoundFiles, TheWindowedGamePlaysOnWithoutThem)
{
    // As an effect loaded at start-up and as the speech clip New Game plays.
    for (const BadSound& c : BadSounds()) {
        const std::string root = MakeDataDir(true);
        for (const char* name : {"/data/s0.wav", "/data/e0.wav"}) {
            std::remove((root + name).c_str());
            WriteBytes(root + name, c.bytes);
        }
        const std::string script = root + "/script.txt";
        WriteBytes(script, kChooseNewGame);
        const RunResult r = RunCovertRaw({"--frames", "10", "--data", root, "--input", script},
                                         {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                          "XDG_CONFIG_HOME='" + root + "/config'"});
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    }
}

// A windowed run hears channel 0 as a headless run does where nothing real keeps
// time for it: without a sound card (the desktop game plays on), and under a button
// script, which a replay is. The message is read exactly as long as headless: the two
// traces are the same but for the clock.
TEST(WindowedRuns, ReadMessagesInHeadlessTimeWithoutASoundCardOrUnderAScript)
{
    const struct {
        const char* what;
        const char* audioDriver;
        const char* script;  // "" for none
        const char* out;
    } cases[] = {
        {"no sound card", "no-such-driver", "", "Unable to open audio!\n"},
        // A script whose only line is never reached: no button, but a replay.
        {"a button script on a sound card", "dummy", "5000 A\n", ""},
    };
    for (const auto& c : cases) {
        const std::string root = MakeDataDir(true);
        std::remove((root + "/data/level1.dat").c_str());
        // A message point behind the agent's start: reading begins in the first play pass.
        LevelBuilder::Flat(100, 20).Message(10, 90).WriteTo(root, 1);
        const std::vector<std::string> args = {"--warp", "1", "--frames", "250", "--data", root};
        const RunResult headless = RunCovert(args, c.script);
        ASSERT_EQ(headless.status, 0) << headless.err;
        const std::string tracePath = root + "/window.jsonl";
        std::vector<std::string> windowArgs = args;
        windowArgs.insert(windowArgs.end(), {"--trace", tracePath});
        if (*c.script) {
            WriteBytes(root + "/script.txt", c.script);
            windowArgs.insert(windowArgs.end(), {"--input", root + "/script.txt"});
        }
        const RunResult window = RunCovertRaw(
            windowArgs, {"SDL_VIDEODRIVER=dummy", std::string("SDL_AUDIODRIVER=") + c.audioDriver,
                         "XDG_CONFIG_HOME='" + root + "/config'"});
        EXPECT_EQ(window.status, 0) << c.what << ": " << window.err;
        EXPECT_EQ(window.out, c.out) << c.what;
        EXPECT_EQ(window.err.find("playing without sound") != std::string::npos, *c.out != 0)
            << window.err;
        std::ifstream in(tracePath);
        std::vector<TraceLine> windowTrace;
        for (std::string line; std::getline(in, line);)
            windowTrace.push_back(TraceLine{line});
        ASSERT_EQ(windowTrace.size(), headless.trace.size()) << c.what;
        // The message is read, and its picture phase ends only when the clip has run out.
        ASSERT_EQ(CountEvent(headless.trace, "[\"speech\",30]"), 1);
        const std::vector<long long> phases = Column(headless.trace, "MessagePhase");
        EXPECT_GT(std::count(phases.begin(), phases.end(), 1), 100);
        for (const char* key :
             {"ChannelBusy", "MessagePhase", "MessageCounter", "GameplaySubState", "RandomCursor"})
            EXPECT_EQ(Column(windowTrace, key), Column(headless.trace, key))
                << c.what << ": " << key;
        for (size_t pass = 0; pass < windowTrace.size(); ++pass) {
            EXPECT_EQ(windowTrace[pass].Raw("events"), headless.trace[pass].Raw("events"))
                << c.what << ", " << pass;
            EXPECT_EQ(windowTrace[pass].Raw("canvas"), headless.trace[pass].Raw("canvas"))
                << c.what << ", " << pass;
        }
    }
}

// A recording made while a script plays writes the script's buttons (overlapping lines
// as their union) and its ChannelBusy lines back, and replays to the same trace.
TEST(Recording, OfAScriptedRunReplaysTheSameGame)
{
    const std::string root = MakeDataDir(true);
    const std::string recording = root + "/recording.txt";
    // START and A choose New Game; clip 0 plays; the script holds ChannelBusy on past
    // the clip's end, and says 0 where the clip has ended anyway.
    const char script[] =
        "0 START\n5-9 A\n7-12 A+B\n40-60 ChannelBusy 1\n61 ChannelBusy 0\n100-140 RIGHT\n";
    const RunResult first =
        RunCovert({"--frames", "200", "--data", root, "--record", recording}, script);
    ASSERT_EQ(first.status, 0) << first.err;
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\n5-6 A\n7-12 A+B\n"), std::string::npos) << text.str();
    // Only where the script's ChannelBusy differs from the clip lengths.
    EXPECT_NE(text.str().find("\n40-"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find(" ChannelBusy 0"), std::string::npos) << text.str();
    const RunResult again = RunCovert({"--frames", "200", "--data", root}, text.str());
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(again.trace.size(), first.trace.size());
    for (size_t pass = 0; pass < first.trace.size(); ++pass)
        ASSERT_EQ(again.trace[pass].raw, first.trace[pass].raw) << pass;
    EXPECT_EQ(first.trace[50].Int("ChannelBusy"), 1);
}

TEST(HeadlessAudio, VolumeKeysAndMusicAppearAsEvents)
{
    const std::string root = MakeDataDir(false);
    const RunResult r = RunCovert({"--frames", "12", "--data", root}, "0 START\n3-4 VOLDOWN\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace[2].Raw("events"), "[[\"music\",1]]");  // the menu, entered a pass after START
    EXPECT_EQ(r.trace[3].Raw("events"), "[[\"volume\",95]]");
    EXPECT_EQ(r.trace[4].Raw("events"), "[[\"volume\",90]]");
    EXPECT_EQ(r.trace[4].Int("VolumeBarCountdown"), 20);
    EXPECT_EQ(r.trace[11].Int("VolumeBarCountdown"), 13);
}

}  // namespace
