// startup.h -- start-up, main loop, frame tick and exit handling.
#pragma once
#include <sys/types.h>

void StartUp();
void MainLoop();
void FrameTick();
void ExitHandler();
void ApplyMemoryTimings();
// The register steps against any mapped file: the handheld's /dev/mem page, or a test file.
// Returns false when the file cannot be opened or mapped.
bool ApplyMemoryTimingsAt(const char* devicePath, off_t offset);

// Every floor's globals back to their start-up values (for in-process tests and tools).
void ResetProgramState();
