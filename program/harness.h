// harness.h -- the desktop automation interface: options, data root, trace lines and
// screenshots; button scripts and the recording are services/automation.h. The handheld
// build takes the same options (so a replay runs the very binary that ships); its menu
// starts it with none.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Screenshot {
    uint32_t pass;
    std::string path;
};

struct Options {
    bool headless = false;
    bool hasFrameLimit = false;
    uint32_t frames = 0;
    std::string inputPath;
    std::string recordPath;
    std::string tracePath;
    bool traceWorld = false;
    std::vector<Screenshot> screenshots;
    int warp = -1;        // level to start in, or -1
    std::string dataDir;  // holds data/; empty: found at start
    int scale = 0;        // window scale; 0: largest that fits
    bool fullscreen = false;
    bool windowed = false;  // overrides fullscreen in the settings file
    int arguments = 0;      // command-line arguments given; the handheld's menu gives none
};
extern Options gOptions;

// Parses argv into gOptions and loads the button script. On --help/--version prints
// and returns 0 with `exitNow`; on an error prints one line to stderr and returns 2.
int ParseOptions(int argc, char** argv, bool& exitNow);
// Chooses DataRoot: --data, the working directory, beside the binary, or installed.
void ResolveDataRoot(const char* argv0);

// The trace line and screenshots of the pass, after each presentation.
void EndOfPass();
// Writes the recording a last time and closes the trace; the run's exit status: 1 when
// an output could not be written (reported on standard error), else 0.
int FinishHarness();
// The same at exit, for runs that end elsewhere.
void CloseHarness();
// The options of no command line, and no trace open.
void ResetHarness();

// PNG of the presented picture (OutputBuffer expanded to 8 bits per channel).
bool WriteScreenshot(const std::string& path, int* errorNumber = nullptr);
