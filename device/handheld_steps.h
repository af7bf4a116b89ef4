// handheld_steps.h -- the two steps the handheld alone takes: faster SDRAM timings
// written through its memory controller's registers at start-up, and the hand-over to
// its menu program at exit; and how a device knows it runs on the handheld. Only the
// handheld's own device calls the steps; tests give fixture files instead of its own.
#pragma once
#include <sys/types.h>

// The handheld's own files: those that recognise it and those its two steps touch.
struct HandheldPaths {
    const char* cpuInfo;      // its CPU line names the ARM920T
    const char* launcher;     // the menu program started in our place at exit
    const char* launcherDir;  // its working directory
    const char* memory;       // physical memory
    off_t registerPage;       // the memory controller's registers in it
};
extern const HandheldPaths kHandheldPaths;

// True when a "Processor" or "model name" line of the CPU description names the ARM920T.
bool CpuIsArm920t(const char* cpuInfoPath);
// The handheld itself: its CPU, and its launcher present as a program. A PC, a phone and
// qemu-arm (which shows the host's CPU) all fail it.
bool IsHandheld(const HandheldPaths& paths);
// The steps run only on the handheld, started as its menu starts the game: with no
// command-line arguments (so never headless or under automation).
bool HandheldStepsAllowed(bool startedByMenu, const HandheldPaths& paths);
// The register steps against any mapped file: the handheld's /dev/mem page, or a test
// file. Returns false when the file cannot be opened or mapped.
bool ApplyMemoryTimingsAt(const char* devicePath, off_t offset);
// The steps themselves (without the checks above).
void ApplyMemoryTimings(const HandheldPaths& paths);
// Returns only if the launcher cannot be started.
void HandOverToLauncher(const HandheldPaths& paths);
