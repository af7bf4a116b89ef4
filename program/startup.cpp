// startup.cpp -- start-up in its fixed order, the main loop, the frame tick and the
// exit handler. Fatal start-up failures exit with status 1 through the exit handler.
#include "program/startup.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Decided once at start-up, before the exit handler can run.
bool HandheldSteps = false;

// Leading and trailing blanks and tabs off.
const char* Trim(char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\n'))
        text[--n] = '\0';
    return text;
}
}  // namespace

const HandheldPaths kHandheldPaths = {
    "/proc/cpuinfo", "/usr/gp2x/gp2xmenu", "/usr/gp2x", "/dev/mem", static_cast<off_t>(0xC0000000u),
};

bool CpuIsArm920t(const char* cpuInfoPath)
{
    FILE* file = std::fopen(cpuInfoPath, "r");
    if (!file)
        return false;
    bool found = false;
    char line[256];
    while (!found && std::fgets(line, sizeof line, file)) {
        char* colon = std::strchr(line, ':');
        if (!colon)
            continue;
        *colon = '\0';
        const char* key = Trim(line);
        // Older ARM kernels name the core in "Processor", newer ones in "model name";
        // "processor" alone is only the CPU's number.
        if (std::strcmp(key, "Processor") == 0 || std::strcmp(key, "model name") == 0)
            found = std::strstr(Trim(colon + 1), "ARM920T") != nullptr;
    }
    std::fclose(file);
    return found;
}

bool IsHandheld(const HandheldPaths& paths)
{
    struct stat launcher;
    return CpuIsArm920t(paths.cpuInfo) && stat(paths.launcher, &launcher) == 0 && S_ISREG(launcher.st_mode) &&
           access(paths.launcher, X_OK) == 0;
}

bool HandheldStepsAllowed(int arguments, const HandheldPaths& paths)
{
    return arguments == 0 && IsHandheld(paths);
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

void ApplyMemoryTimings(const HandheldPaths& paths)
{
    // Faster SDRAM timings of the handheld's memory controller; silently skipped when the
    // page cannot be mapped.
    ApplyMemoryTimingsAt(paths.memory, paths.registerPage);
}

void HandOverToLauncher(const HandheldPaths& paths)
{
    if (chdir(paths.launcherDir) == 0)
        execl(paths.launcher, paths.launcher, static_cast<char*>(nullptr));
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
#ifdef COVERT_HANDHELD
    // Physical memory and the launcher belong to the handheld alone: anywhere else (a PC
    // running the ARM build under qemu-arm as root, say) these writes could hit whatever
    // sits at that address.
    HandheldSteps = HandheldStepsAllowed(RunOptions.arguments, kHandheldPaths);
#endif
    std::atexit(ExitHandler);
    if (HandheldSteps)
        ApplyMemoryTimings(kHandheldPaths);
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

void ApplyWarp()
{
    if (RunOptions.warp >= 0) {
        EnterScene(16);
        LevelNumber = static_cast<uint8_t>(RunOptions.warp);
    }
}

void RunPass()
{
    FrameTick();
    PresentFrame();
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
    if (HandheldSteps)
        HandOverToLauncher(kHandheldPaths);
}
