// Two games in one process: after ResetProgramState the second plays exactly as a fresh
// process does, even when the first left everything it could behind (a warp, a button
// script with ChannelBusy lines, a recording, the world of a level, the headless clock)
// and ended on a trace it could not write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "device/headless_device.h"
#include "program/startup.h"
#include "support/covert_run.h"

namespace {

// The program as main() runs it, in this process.
int RunInProcess(const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"covert"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    return RunProgram(static_cast<int>(words.size()), argv.data(), HeadlessDevice());
}

TEST(ProgramReset, SecondGameInOneProcessPlaysAsAFreshProcess)
{
    const std::string dir = TestTempDir();
    const std::string levels = std::string(COVERT_SOURCE_DIR) + "/tests/replay/levels/";
    const std::string data = COVERT_BUILT_DATA;
    {
        std::ofstream busy(dir + "/busy.txt");
        busy << std::ifstream(levels + "level2.txt").rdbuf() << "0-2000 ChannelBusy 1\n";
    }

    // The first game plays into level 2 until its full trace can no longer be written.
    ResetProgramState();
    const int first = RunInProcess({"--headless", "--data", data, "--warp", "2", "--input",
                                    dir + "/busy.txt", "--record", dir + "/first-record.txt",
                                    "--trace", "/dev/full", "--trace-world", "--frames", "3000"});
    EXPECT_EQ(first, 1) << "the trace to a full disk did not fail the first game";

    // The second game: the whole game's script, and (to show that no script is left
    // behind) none.
    const std::vector<std::vector<std::string>> seconds = {
        {"--input", levels + "whole_game.txt"},
        {},
    };
    for (size_t k = 0; k < seconds.size(); ++k) {
        ResetProgramState();
        std::vector<std::string> second = {"--headless", "--data", data,
                                           "--frames",   "900",    "--trace-world"};
        second.insert(second.end(), seconds[k].begin(), seconds[k].end());
        std::vector<std::string> inProcess = second;
        inProcess.insert(inProcess.end(), {"--screenshot", "899:" + dir + "/second.png", "--trace",
                                           dir + "/second.jsonl"});
        EXPECT_EQ(RunInProcess(inProcess), 0) << k;

        std::vector<std::string> fresh = second;
        fresh.insert(fresh.end(), {"--screenshot", "899:" + dir + "/fresh.png", "--trace",
                                   dir + "/fresh.jsonl"});
        const RunResult r = RunCovertRaw(fresh);
        ASSERT_EQ(r.status, 0) << r.err;

        const std::string inProcessTrace = ReadFile(dir + "/second.jsonl");
        const std::string freshTrace = ReadFile(dir + "/fresh.jsonl");
        EXPECT_EQ(std::count(freshTrace.begin(), freshTrace.end(), '\n'), 900) << k;
        EXPECT_TRUE(inProcessTrace == freshTrace)
            << k << ": the second game's trace differs from a fresh process's (" << dir
            << "/second.jsonl, fresh.jsonl)";
        EXPECT_TRUE(ReadFile(dir + "/second.png") == ReadFile(dir + "/fresh.png")) << k;
    }
    ResetProgramState();
}

}  // namespace
