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
// Every floor's globals back to their start-up values (for in-process tests and tools).
void ResetProgramState();
