// startup.cpp -- start-up in its fixed order, the main loop, the frame tick and the
// exit handler. Fatal start-up failures exit with status 1 through the exit handler.
#include "program/startup.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "device/device.h"
#include "game/world.h"
#include "program/harness.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/automation.h"
#include "services/effects.h"
#include "services/present.h"
#include "services/random.h"
#include "services/state.h"

namespace {
constexpr uint16_t kAudioU16LSB = 0x0010;
}

bool ApplyMemoryTimingsAt(const char* devicePath, off_t offset)
{
    const int fd = open(devicePath, O_RDWR);
    if (fd < 0)
        return false;
    void* page = mmap(nullptr, 0x10000, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    close(fd);
    if (page == MAP_FAILED)
        return false;
    // Hardware registers: every access must really happen, in this order.
    volatile uint16_t* const timing2 = reinterpret_cast<volatile uint16_t*>(static_cast<char*>(page) + 0x3802);
    volatile uint16_t* const timing4 = reinterpret_cast<volatile uint16_t*>(static_cast<char*>(page) + 0x3804);
    *timing4 = static_cast<uint16_t>((*timing4 & 0xF0FF) | 0x0500);
    *timing4 = static_cast<uint16_t>((*timing4 & 0xFF0F) | 0x0030);
    *timing4 = static_cast<uint16_t>(*timing4 & 0xFFF0);
    *timing2 = static_cast<uint16_t>(*timing2 & 0x0FFF);
    *timing2 = static_cast<uint16_t>(*timing2 & 0xF0FF);
    *timing2 = static_cast<uint16_t>((*timing2 & 0xFF0F) | 0x0010);
    *timing2 = static_cast<uint16_t>((*timing2 & 0xFFF0) | 0x0001);
    // Nothing reads the page again.
    munmap(page, 0x10000);
    return true;
}

void ApplyMemoryTimings()
{
#ifdef COVERT_HANDHELD
    // Faster SDRAM timings of the handheld's memory controller; silently skipped elsewhere.
    ApplyMemoryTimingsAt("/dev/mem", static_cast<off_t>(0xC0000000u));
#endif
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
    ApplyMemoryTimings();
    if (Dev()->Init() < 0) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", Dev()->ErrorText().c_str());
        std::exit(1);
    }
    if (Dev()->OpenAudio(22050, kAudioU16LSB, 1, 1024) != 0) {
        std::puts("Unable to open audio!");
#ifdef COVERT_HANDHELD
        std::exit(1);
#else
        // A desktop without a sound card plays on in silence; the device times channel 0
        // by clip length, as a headless run does, so message reading still waits.
        std::fflush(stdout);
        std::fprintf(stderr, "covert: no audio device (%s); playing without sound\n", Dev()->ErrorText().c_str());
#endif
    }
    Dev()->ShowCursor(0);
    if (!Dev()->SetVideoMode(320, 240, 16)) {
        // Presentation needs a surface: as fatal as the other two.
        std::fprintf(stderr, "Couldn't set video mode: %s\n", Dev()->ErrorText().c_str());
        std::exit(1);
    }
    BuildPalette();
    if (Dev()->NumJoysticks() > 0 && !Dev()->OpenJoystick())
        std::fprintf(stderr, "Couldn't open joystick 0: %s\n", Dev()->ErrorText().c_str());
    LoadEffects();
    Dev()->ChannelVolume(0, Volume);
    Dev()->MusicVolume(Volume);
}

void FrameTick()
{
    UpdateScene();
    if (CaptionCountdown)
        UpdateCaption();
    ApplyScreenEffects();
    if (ButtonCounters[8] == 1) {
        NextScene = 8;
        TransitionCountdown = 1;
    }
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
        FrameTick();
        PresentFrame();
        EndOfPass();
        ++FrameCounter;
        if (limited && ++passes >= RunOptions.frames)
            break;
        // Closing the desktop window ends the game like the end of the credits.
        if (Dev()->QuitRequested())
            break;
        // So does an output that can no longer be written (reported already).
        if (WriteFailed())
            break;
    } while (RunningFlag);
}

void ExitHandler()
{
    Dev()->CloseAudio();
    Dev()->Quit();
#ifdef COVERT_HANDHELD
    if (chdir("/usr/gp2x") == 0)
        execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", static_cast<char*>(nullptr));
#endif
}
