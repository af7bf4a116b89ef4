// main.cpp -- entry point: options, device choice, start-up, main loop.
#include <cstdlib>

#include "device/device.h"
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
#ifdef COVERT_NO_SDL
    // The handheld's own build: its device without SDL. The button registers, like the
    // other handheld-only steps, only on the handheld started plain.
    HandheldRequest request;
    request.registers = HandheldStepsAllowed(RunOptions.arguments, kHandheldPaths);
    SetDevice(RunOptions.headless ? HeadlessDevice() : NewHandheldDevice(request));
#else
    WindowRequest window;
    window.scale = RunOptions.scale;
    window.fullscreen = RunOptions.fullscreen;
    window.windowed = RunOptions.windowed;
    SetDevice(RunOptions.headless ? HeadlessDevice() : SdlDevice(window));
#endif
    StartUp();
    LoadAssets();
    ApplyWarp();
    MainLoop();
    return FinishHarness();
}
