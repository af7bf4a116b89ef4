// startup.h -- start-up, main loop, frame tick and exit handling.
#pragma once

class Device;

// The whole program: the command line, the device (`native`, or the headless one for
// --headless), StartProgram, the main loop; the exit status.
int RunProgram(int argc, char** argv, Device* native);
// Its first steps, for tools that drive the game on a device of their own: the options
// into gOptions and the data root (returns ParseOptions's status; `exitNow` after --help
// or --version), then, with the device set, StartUp, LoadAssets and ApplyWarp.
int ReadCommandLine(int argc, char** argv, bool& exitNow);
void StartProgram();

void StartUp();
// After StartUp and LoadAssets: straight into play on level gOptions.warp when --warp
// gave one.
void ApplyWarp();
void MainLoop();
void FrameTick();
// One pass of the main loop: the frame tick; the poll, conversion, presentation, pacing
// and ChannelBusy sample; the pass's trace line and screenshots; then the pass count. Tools that
// drive the game pass by pass call it as the main loop does.
void RunPass();
void ExitHandler();

// Every floor's state back to its start-up values, so a second game in this process
// plays as a fresh process would: the services' and the scene flow's state, the canvas,
// the random cursor, the level's map, world and survivors, automation, the options and
// the trace, the data root, the headless device, and a stop signal caught. Which device
// is in use is the caller's choice (SetDevice), and the machine's own device is not
// renewed.
void ResetProgramState();
