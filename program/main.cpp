// main.cpp -- entry point: options, device choice, start-up, main loop.
#include <cstdlib>

#include "device/device.h"
#include "device/headless_device.h"
#include "program/harness.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/canvas.h"

int main(int argc, char** argv)
{
    bool exitNow = false;
    const int status = ParseOptions(argc, argv, exitNow);
    if (status != 0 || exitNow)
        return status;
    ResolveDataRoot(argv[0]);
    // Registered before the exit handler, so it runs after it: the trace ends complete.
    std::atexit(CloseHarness);
    CatchStopSignals();
    SetDevice(RunOptions.headless ? HeadlessDevice() : NativeDevice());
    StartUp();
    LoadAssets();
    ApplyWarp();
    MainLoop();
    const int finished = FinishHarness();
    // Ended by a signal: its conventional status, once everything is written.
    return finished != 0 || !StopSignal() ? finished : 128 + StopSignal();
}
