// startup.h -- start-up, main loop, frame tick and exit handling.
#pragma once
#include <sys/types.h>

void StartUp();
// After StartUp and LoadAssets: straight into play on level RunOptions.warp when --warp
// gave one.
void ApplyWarp();
void MainLoop();
void FrameTick();
// One pass of the main loop: the frame tick, the presentation (which polls the buttons),
// the pass's trace line and screenshots, then the pass count. Tools that drive the game
// pass by pass call it as the main loop does.
void RunPass();
void ExitHandler();
// The register steps against any mapped file: the handheld's /dev/mem page, or a test file.
// Returns false when the file cannot be opened or mapped.
bool ApplyMemoryTimingsAt(const char* devicePath, off_t offset);

// The handheld's own files: those that recognise it and those its two handheld-only steps
// (memory timings at start-up, the launcher at exit) touch. Tests give fixtures instead.
struct HandheldPaths {
    const char* cpuInfo;       // its CPU line names the ARM920T
    const char* launcher;      // the menu program started in our place at exit
    const char* launcherDir;   // its working directory
    const char* memory;        // physical memory
    off_t registerPage;        // the memory controller's registers in it
};
extern const HandheldPaths kHandheldPaths;

// True when a "Processor" or "model name" line of the CPU description names the ARM920T.
bool CpuIsArm920t(const char* cpuInfoPath);
// The handheld itself: its CPU, and its launcher present as a program. A PC, a phone and
// qemu-arm (which shows the host's CPU) all fail it.
bool IsHandheld(const HandheldPaths& paths);
// The two handheld-only steps run only on the handheld, started as its menu starts the
// game: with no command-line arguments (so never headless or under automation).
bool HandheldStepsAllowed(int arguments, const HandheldPaths& paths);
// The steps themselves (without the checks above).
void ApplyMemoryTimings(const HandheldPaths& paths);
// Returns only if the launcher cannot be started.
void HandOverToLauncher(const HandheldPaths& paths);

// Every floor's globals back to their start-up values (for in-process tests and tools).
void ResetProgramState();
