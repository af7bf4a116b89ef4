// handheld_steps.cpp -- the handheld's memory timings and launcher hand-over, and how
// the handheld is recognised.
#include "device/handheld_steps.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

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
    return CpuIsArm920t(paths.cpuInfo) && stat(paths.launcher, &launcher) == 0 &&
           S_ISREG(launcher.st_mode) && access(paths.launcher, X_OK) == 0;
}

bool HandheldStepsAllowed(bool startedByMenu, const HandheldPaths& paths)
{
    return startedByMenu && IsHandheld(paths);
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
    volatile uint16_t* const timing2 =
        reinterpret_cast<volatile uint16_t*>(static_cast<char*>(page) + 0x3802);
    volatile uint16_t* const timing4 =
        reinterpret_cast<volatile uint16_t*>(static_cast<char*>(page) + 0x3804);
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
    // exec keeps no stdio buffer: what the run printed goes out first.
    std::fflush(nullptr);
    if (chdir(paths.launcherDir) == 0)
        execl(paths.launcher, paths.launcher, static_cast<char*>(nullptr));
}
