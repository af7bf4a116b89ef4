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
    SetDevice(RunOptions.headless ? HeadlessDevice() : NativeDevice());
    StartUp();
    LoadAssets();
    ApplyWarp();
    MainLoop();
    return FinishHarness();
}
