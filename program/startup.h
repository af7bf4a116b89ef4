// startup.h -- start-up, main loop, frame tick and exit handling.
#pragma once

void StartUp();
// After StartUp and LoadAssets: straight into play on level RunOptions.warp when --warp
// gave one.
void ApplyWarp();
void MainLoop();
void FrameTick();
// One pass of the main loop: the frame tick; the poll, conversion, presentation, pacing
// and ChannelBusy sample; the pass's trace line and screenshots; then the pass count. Tools that drive the game
// pass by pass call it as the main loop does.
void RunPass();
void ExitHandler();
// SIGTERM, SIGINT and SIGHUP end the run as the end of the game does: the main loop stops
// after the pass it is in, and the outputs (recording, trace) are finished. Installed
// before the device starts, so SDL keeps these handlers rather than its own; the
// handheld's device has none of its own, and its Close at exit still hands over to the
// menu program.
void CatchStopSignals();
// The stop signal caught, or 0.
int StopSignal();

// Every floor's globals back to their start-up values (for in-process tests and tools).
void ResetProgramState();
