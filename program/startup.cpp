// startup.cpp -- start-up in its fixed order, the main loop, the frame tick and the
// exit handler. Fatal start-up failures exit with status 1 through the exit handler.
#include "program/startup.h"

#include <cstdio>
#include <cstdlib>

#include "device/device.h"
#include "device/headless_device.h"
#include "device/stop_signals.h"
#include "game/world.h"
#include "program/harness.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/automation.h"
#include "services/datafile.h"
#include "services/effects.h"
#include "services/input.h"
#include "services/names.h"
#include "services/pass_input.h"
#include "services/present.h"
#include "services/random.h"
#include "services/state.h"

void ResetProgramState()
{
    ResetServicesState();
    ResetSceneState();
    ResetCanvasState();
    ResetRandomState();
    ResetWorldState();
    ResetAutomation();
    ResetHarness();
    ResetDataRoot();
    ResetHeadlessDevice();
    ForgetStopSignal();
}

int ReadCommandLine(int argc, char** argv, bool& exitNow)
{
    const int status = ParseOptions(argc, argv, exitNow);
    if (status == 0 && !exitNow)
        ResolveDataRoot(argv[0]);
    return status;
}

void StartProgram()
{
    StartUp();
    LoadAssets();
    ApplyWarp();
}

int RunProgram(int argc, char** argv, Device* native)
{
    bool exitNow = false;
    const int status = ReadCommandLine(argc, argv, exitNow);
    if (status != 0 || exitNow)
        return status;
    // Registered before the exit handler, so it runs after it: the trace ends complete.
    std::atexit(CloseHarness);
    CatchStopSignals();
    SetDevice(gOptions.headless ? HeadlessDevice() : native);
    StartProgram();
    MainLoop();
    const int finished = FinishHarness();
    // Ended by a signal: its conventional status, once everything is written.
    return finished != 0 || !StopSignal() ? finished : 128 + StopSignal();
}

void StartUp()
{
    std::atexit(ExitHandler);
    DeviceRequest request;
    request.scale = gOptions.scale;
    request.fullscreen = gOptions.fullscreen;
    request.windowed = gOptions.windowed;
    request.buttonsFromScript = !gOptions.inputPath.empty();
    request.startedByMenu = gOptions.arguments == 0;
    // The device starts the machine in the fixed order: system, audio, cursor, screen,
    // joystick; a fatal failure ends the opening at its step.
    const DeviceOpening opened = Dev()->Open(request);
    if (opened.system) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", opened.system.reason.c_str());
        std::exit(1);
    }
    if (opened.audio) {
        std::puts("Unable to open audio!");
        if (!opened.silentWithoutAudio)
            std::exit(1);
        // A desktop without a sound card plays on in silence; the device times channel 0
        // by clip length, as a headless run does, so message reading still waits.
        std::fflush(stdout);
        std::fprintf(stderr, "covert: no audio device (%s); playing without sound\n",
                     opened.audio.reason.c_str());
    }
    if (opened.screen) {
        // Presentation needs a surface: as fatal as the other two.
        std::fprintf(stderr, "Couldn't set video mode: %s\n", opened.screen.reason.c_str());
        std::exit(1);
    }
    BuildPalette();
    if (opened.joystick)
        std::fprintf(stderr, "Couldn't open joystick 0: %s\n", opened.joystick.reason.c_str());
    LoadEffects();
    Dev()->SetVolume(gInput.Volume);
}

void FrameTick()
{
    UpdateScene();
    if (gScene.CaptionCountdown)
        UpdateCaption();
    ApplyScreenEffects();
    if (gInput.ButtonCounters[kSlotStart] == 1) {
        gScene.NextScene = kSceneMainMenu;
        gScene.TransitionCountdown = 1;
    }
}

void ApplyWarp()
{
    if (gOptions.warp >= 0) {
        EnterScene(kSceneGameplay);
        gScene.LevelNumber = static_cast<uint8_t>(gOptions.warp);
    }
}

void RunPass()
{
    FrameTick();
    // The presentation: poll the buttons for the next pass's logic, convert the canvas,
    // show it, wait out the 40 ms, note whether channel 0 still plays.
    PassInput input;
    input.buttons = PollButtons(gLoop.FrameCounter);
    PollInput(input.buttons);
    ConvertFrame();
    Dev()->Present(gScreen.OutputBuffer);
    PaceFrame();
    SampleChannelBusy(gLoop.FrameCounter, input);
    gLoop.ChannelBusy = input.channelBusy ? 1 : 0;
    RecordPassInput(gLoop.FrameCounter, input);
    // The pass's trace line and screenshots.
    EndOfPass();
    ++gLoop.FrameCounter;
}

void MainLoop()
{
    if (!gLoop.RunningFlag)
        return;
    const bool limited = gOptions.hasFrameLimit;
    uint32_t passes = 0;
    if (limited && gOptions.frames == 0)
        return;
    do {
        RunPass();
        if (limited && ++passes >= gOptions.frames)
            break;
        // Closing the desktop window ends the game like the end of the credits; so does
        // a request to stop from outside.
        if (Dev()->QuitRequested() || StopSignal())
            break;
        // So does an output that can no longer be written (reported already).
        if (WriteFailed())
            break;
    } while (gLoop.RunningFlag);
}

void ExitHandler()
{
    // Audio closed, the machine's libraries shut down; on the handheld started by its
    // menu, the menu program takes our place.
    Dev()->Close();
}
