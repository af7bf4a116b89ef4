// screenshot_name.cpp -- the number of the next F12 screenshot in a folder.
#include "device/screenshot.h"

#include <dirent.h>

#include <cstring>

namespace {

// The N of "covert-N.png" (decimal digits only, at most 18 of them), or false.
bool ScreenshotNumber(const char* name, uint64_t& n)
{
    static const char kPrefix[] = "covert-";
    static const char kSuffix[] = ".png";
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    const char* p = name + sizeof kPrefix - 1;
    size_t digits = 0;
    n = 0;
    for (; p[digits] >= '0' && p[digits] <= '9'; ++digits) {
        if (digits == 18)
            return false;
        n = n * 10 + static_cast<uint64_t>(p[digits] - '0');
    }
    return digits > 0 && std::strcmp(p + digits, kSuffix) == 0;
}

}  // namespace

uint64_t NextScreenshotNumber(const std::string& dir)
{
    uint64_t highest = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            uint64_t n = 0;
            if (ScreenshotNumber(e->d_name, n) && n > highest)
                highest = n;
        }
        closedir(d);
    }
    // Below 10^18, so one more cannot wrap.
    return highest + 1;
}
