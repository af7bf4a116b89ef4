// startup.cpp -- start-up in its fixed order, the main loop, the frame tick and the
// exit handler. Fatal start-up failures exit with status 1 through the exit handler.
#include "program/startup.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "device/device.h"
#include "game/world.h"
#include "program/harness.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/automation.h"
#include "services/effects.h"
#include "services/input.h"
#include "services/names.h"
#include "services/pass_input.h"
#include "services/present.h"
#include "services/random.h"
#include "services/state.h"

namespace {

volatile sig_atomic_t CaughtSignal = 0;

void NoteStopSignal(int signal)
{
    CaughtSignal = signal;
}

}  // namespace

void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Writes and waits go on; the loop looks at the flag after each pass.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int StopSignal()
{
    return CaughtSignal;
}

void ResetProgramState()
{
    ResetServicesState();
    ResetCanvasState();
    ResetRandomState();
    ResetSceneState();
    ResetWorldState();
}

void StartUp()
{
    std::atexit(ExitHandler);
    DeviceRequest request;
    request.scale = RunOptions.scale;
    request.fullscreen = RunOptions.fullscreen;
    request.windowed = RunOptions.windowed;
    request.startedByMenu = RunOptions.arguments == 0;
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
        std::fprintf(stderr, "covert: no audio device (%s); playing without sound\n", opened.audio.reason.c_str());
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
    Dev()->SetVolume(Volume);
}

void FrameTick()
{
    UpdateScene();
    if (CaptionCountdown)
        UpdateCaption();
    ApplyScreenEffects();
    if (ButtonCounters[kSlotStart] == 1) {
        NextScene = kSceneMainMenu;
        TransitionCountdown = 1;
    }
}

void ApplyWarp()
{
    if (RunOptions.warp >= 0) {
        EnterScene(kSceneGameplay);
        LevelNumber = static_cast<uint8_t>(RunOptions.warp);
    }
}

void RunPass()
{
    FrameTick();
    // The presentation: poll the buttons for the next pass's logic, convert the canvas,
    // show it, wait out the 40 ms, note whether channel 0 still plays.
    PassInput input;
    input.buttons = PollButtons(FrameCounter);
    PollInput(input.buttons);
    ConvertFrame();
    Dev()->Present(OutputBuffer);
    PaceFrame();
    SampleChannelBusy(FrameCounter, input);
    ChannelBusy = input.channelBusy ? 1 : 0;
    RecordPassInput(FrameCounter, input);
    // The pass's trace line and screenshots.
    EndOfPass();
    ++FrameCounter;
}

void MainLoop()
{
    if (!RunningFlag)
        return;
    const bool limited = RunOptions.hasFrameLimit;
    uint32_t passes = 0;
    if (limited && RunOptions.frames == 0)
        return;
    do {
        RunPass();
        if (limited && ++passes >= RunOptions.frames)
            break;
        // Closing the desktop window ends the game like the end of the credits; so does
        // a request to stop from outside.
        if (Dev()->QuitRequested() || StopSignal())
            break;
        // So does an output that can no longer be written (reported already).
        if (WriteFailed())
            break;
    } while (RunningFlag);
}

void ExitHandler()
{
    // Audio closed, the machine's libraries shut down; on the handheld started by its
    // menu, the menu program takes our place.
    Dev()->Close();
}
