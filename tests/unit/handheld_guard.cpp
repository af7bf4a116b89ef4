// When the handheld-only steps may run: the device recognised from its CPU line and its
// launcher, and the program started with no arguments. Fixture files stand in for
// /proc/cpuinfo, the launcher and physical memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "covert_run.h"
#include "program/harness.h"
#include "device/handheld_steps.h"

namespace {

// Builds a small fixture device on disk and changes one part of it at a time, so that each refusal
// has a single cause. FixtureDevice writes the files and hands their names over in a
// HandheldPaths, which the checks and the hand-over take as their argument. The argument test runs
// real command lines through ParseOptions, which reports through the global gOptions, so that test
// puts the defaults back when it is done. The hand-over runs in a forked child, because a launch
// that succeeds does not come back to its caller.
const char* const kHandheldCpu =
    "Processor\t: ARM920Tid(wb) rev 0 (v4l)\nBogoMIPS\t: 99.73\nFeatures\t: swp half thumb\n"
    "CPU implementer\t: 0x41\nCPU part\t: 0x920\n\nHardware\t: handheld board\n";
const char* const kDesktopCpu =
    "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.00GHz\n";

// The stream is a temporary, closed at the end of its statement, so the text is on file before the
// mode changes. The explicit chmod makes the mode exact whatever the umask is, and also applies it
// to a file that already existed.
void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

// A fixture device in its own folder: cpuinfo, a launcher folder and a memory file.
struct FixtureDevice {
    // paths is filled from the c_str() of these strings, so they are set first and left unchanged
    // afterwards.
    std::string dir, cpuInfo, launcherDir, launcher, memory, marker;
    HandheldPaths paths{};

    explicit FixtureDevice(const std::string& name)
    {
        dir = TestTempDir() + "/" + name;
        launcherDir = dir + "/menu";
        // mkdir makes one level at a time, so the outer folder comes first. The results are
        // ignored: a folder that already exists will do.
        mkdir(dir.c_str(), 0755);
        mkdir(launcherDir.c_str(), 0755);
        cpuInfo = dir + "/cpuinfo";
        launcher = launcherDir + "/launcher";
        memory = dir + "/mem";
        marker = dir + "/launched";
        // A marker left by an earlier run would pass for a launch in this one.
        unlink(marker.c_str());
        WriteFile(cpuInfo, kHandheldCpu);
        // The launcher notes where it runs and under which name.
        WriteFile(launcher, "#!/bin/sh\necho \"$(pwd) $0\" > '" + marker + "'\n", 0755);
        paths = {cpuInfo.c_str(), launcher.c_str(), launcherDir.c_str(), memory.c_str(), 0};
    }
};

TEST(HandheldGuard, CpuLineMustNameTheCore)
{
    const struct {
        const char* what;
        const char* text;
        bool arm920t;
    } cases[] = {
        {"the handheld", kHandheldCpu, true},
        {"newer kernel wording", "processor\t: 0\nmodel name\t: ARM920T rev 1 (v4l)\n", true},
        {"PC", kDesktopCpu, false},
        {"phone",
         "processor\t: 0\nBogoMIPS\t: 38.40\nFeatures\t: fp asimd evtstrm\nCPU implementer\t: "
         "0x41\n"
         "CPU architecture: 8\nCPU part\t: 0xd05\n\nHardware\t: Qualcomm Technologies\n",
         false},
        {"single-board computer",
         "processor\t: 0\nmodel name\t: ARMv6-compatible processor rev 7 (v6l)\n", false},
        {"emulated board", "Processor\t: ARM926EJ-S rev 5 (v5l)\nHardware\t: ARM-Versatile PB\n",
         false},
        {"core named outside the CPU line",
         "Processor\t: ARMv7 Processor\nHardware\t: ARM920T dock\n", false},
        {"empty", "", false},
    };
    // One file serves all cases. Opening it for writing empties it, so the "empty" case holds
    // nothing of the case before.
    const std::string path = TestTempDir() + "/cpuinfo-case";
    for (const auto& c : cases) {
        WriteFile(path, c.text);
        EXPECT_EQ(CpuIsArm920t(path.c_str()), c.arm920t) << c.what;
    }
    // A file that cannot be read counts as another CPU.
    EXPECT_FALSE(CpuIsArm920t((TestTempDir() + "/no-such-cpuinfo").c_str()));
}

TEST(HandheldGuard, DeviceNeedsItsCpuAndARunnableLauncher)
{
    FixtureDevice device("guard-device");
    EXPECT_TRUE(IsHandheld(device.paths));

    chmod(device.launcher.c_str(), 0644);
    EXPECT_FALSE(IsHandheld(device.paths)) << "launcher not executable";
    unlink(device.launcher.c_str());
    EXPECT_FALSE(IsHandheld(device.paths)) << "no launcher";
    // A folder with mode 0755 has its execute bits set, so a test of that permission alone would
    // accept it.
    mkdir(device.launcher.c_str(), 0755);
    EXPECT_FALSE(IsHandheld(device.paths)) << "launcher is a folder";
    // unlink does not remove a folder, and one left here would block writing the launcher file in
    // a later run.
    rmdir(device.launcher.c_str());

    FixtureDevice desktop("guard-desktop");
    WriteFile(desktop.cpuInfo, kDesktopCpu);
    EXPECT_FALSE(IsHandheld(desktop.paths)) << "launcher present on a PC";
}

TEST(HandheldGuard, AnyArgumentKeepsTheStepsOff)
{
    FixtureDevice device("guard-options");
    const std::string script = device.dir + "/buttons.txt";
    WriteFile(script, "0-5 A\n");
    mkdir((device.dir + "/data").c_str(), 0755);
    WriteFile(device.dir + "/data/screens.dat", "");  // what --data looks for
    const std::vector<std::vector<std::string>> argumentLists = {
        {},
        {"--headless"},
        {"--frames", "3"},
        {"--input", script},
        {"--record", device.dir + "/rec.txt"},
        {"--warp", "2"},
        {"--screenshot", "1:" + device.dir + "/shot.png"},
        {"--scale", "2"},
        {"--data", device.dir},
    };
    for (const auto& list : argumentLists) {
        // The program name takes the first place, as in a real argv, so the empty list still gives
        // a count of 1.
        std::vector<std::string> words = {"covert"};
        words.insert(words.end(), list.begin(), list.end());
        // These pointers lead into words, which must not grow or change once they are taken.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(&w[0]);
        bool exitNow = false;
        ASSERT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), exitNow), 0)
            << words.size();
        const std::string shown = list.empty() ? "(none)" : list.front();
        // The device passes every check here, so the arguments alone decide; only the empty list
        // may give true.
        EXPECT_EQ(HandheldStepsAllowed(gOptions.arguments == 0, device.paths), list.empty())
            << shown;
    }
    gOptions = Options();

    WriteFile(device.cpuInfo, kDesktopCpu);
    EXPECT_FALSE(HandheldStepsAllowed(true, device.paths)) << "no arguments, but not the handheld";
}

// Runs the hand-over in a child process; returns its exit status.
int HandOverInChild(const HandheldPaths& paths)
{
    const pid_t pid = fork();
    if (pid == 0) {
        HandOverToLauncher(paths);
        // _exit skips the exit handlers and buffered output copied from the parent, which would
        // otherwise run or appear twice.
        _exit(3);  // the launcher could not be started
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no exit status (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HandheldGuard, HandOverStartsTheLauncherInItsFolder)
{
    FixtureDevice device("guard-launch");
    EXPECT_EQ(HandOverInChild(device.paths), 0);
    // The marker holds the working folder, then the name the script was started under, here its
    // full path.
    EXPECT_EQ(ReadFile(device.marker), device.launcherDir + " " + device.launcher + "\n");

    // The first launch wrote this marker, so it has to go before its absence can prove anything.
    unlink(device.marker.c_str());
    unlink(device.launcher.c_str());
    EXPECT_EQ(HandOverInChild(device.paths), 3) << "returns when there is no launcher";
    EXPECT_NE(access(device.marker.c_str(), F_OK), 0);
}

}  // namespace
