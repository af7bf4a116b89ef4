// harness.h -- the desktop automation interface: options, button scripts, recording,
// trace lines and screenshots. The handheld build takes no options and never records.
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
    int warp = -1;            // level to start in, or -1
    std::string dataDir;      // holds data/; empty: found at start
    int scale = 0;            // window scale; 0: largest that fits
    bool fullscreen = false;
    bool windowed = false;    // overrides fullscreen in the settings file
};
extern Options RunOptions;

// Parses argv into RunOptions and loads the button script. On --help/--version prints
// and returns 0 with `exitNow`; on an error prints one line to stderr and returns 2.
int ParseOptions(int argc, char** argv, bool& exitNow);
// Chooses DataRoot: --data, the working directory, beside the binary, or installed.
void ResolveDataRoot(const char* argv0);

// Button scripts: F or F-G (inclusive pass numbers) and button names.
bool ScriptActive();
uint32_t ScriptButtons(uint32_t pass);
// Parses script text; on error returns false with "line N: message" in `error`.
bool ParseScript(const std::string& text, std::string& error);

// Recording: called at every poll with the 18-bit button mask.
void RecordPoll(uint32_t pass, uint32_t buttons);
// Writes the recording so far under its name, atomically.
void FlushRecording();

// Trace: audio calls of the pass, and the line written after each presentation.
void TraceEvent(const char* kind, int value);
void EndOfPass();
void CloseHarness();

// PNG of the presented picture (OutputBuffer expanded to 8 bits per channel).
bool WriteScreenshot(const std::string& path);
