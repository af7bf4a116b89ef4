// engine_driver.cpp -- the real engine in this process, driven pass by pass.
#include "engine_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/renew.h"
#include "device/headless_device.h"
#include "program/harness.h"
#include "program/startup.h"
#include "services/automation.h"
#include "services/canvas.h"
#include "services/random.h"

namespace driver {
namespace {

// Runs the engine inside the calling process, one pass at a time, on buttons the caller supplies.
// Pass puts the mask where ToolDevice reads it and appends it to the history, which PreviousMask,
// Tap and WriteScript work from. Save and Restore copy the engine's globals, the device and the
// length of that history. All of this is process-wide, so one game runs at a time, and StartGame
// comes first.
uint32_t gCurrentMask = 0;
std::vector<uint32_t> gAllMasks;

// The headless device, except that the buttons are the ones the tool presses.
class ToolDevice final : public Headless {
public:
    uint32_t ReadButtons() override { return gCurrentMask; }
};
ToolDevice gDevice;

}  // namespace

bool StartGame(std::vector<const char*> args, const char* argv0)
{
    // Resetting comes before the options are read, so it cannot undo what they set.
    ResetProgramState();
    Renew(gDevice);
    gAllMasks.clear();
    gCurrentMask = 0;
    args.insert(args.begin(), argv0);
    bool exitNow = false;
    if (ReadCommandLine(static_cast<int>(args.size()), const_cast<char**>(args.data()), exitNow) !=
            0 ||
        exitNow)
        return false;
    SetDevice(&gDevice);
    StartProgram();
    return true;
}

void Pass(uint32_t mask)
{
    // The mask must be in place before RunPass, since the engine polls the buttons during the
    // pass.
    gCurrentMask = mask;
    gAllMasks.push_back(mask);
    RunPass();
}

void Save(Snapshot& s)
{
    s.loop = gLoop;
    s.screen = gScreen;
    s.input = gInput;
    s.scene = gScene;
    s.sound = gSound;
    s.randomCursor = gRandomCursor;
    s.map = gMap;
    s.world = gWorld;
    s.survivors = gSurvivors;
    s.device = gDevice;
    // Only the length is kept; Restore cuts the history back to it, so the earlier masks must
    // still be those of the saved game.
    s.passes = gAllMasks.size();
}

void Restore(const Snapshot& s)
{
    gLoop = s.loop;
    gScreen = s.screen;
    gInput = s.input;
    gScene = s.scene;
    gSound = s.sound;
    gRandomCursor = s.randomCursor;
    gMap = s.map;
    gWorld = s.world;
    gSurvivors = s.survivors;
    // Assigns just the Headless part; ToolDevice adds no fields, and its mask is set again below
    // from the history.
    static_cast<Headless&>(gDevice) = s.device;
    gAllMasks.resize(s.passes);
    gCurrentMask = gAllMasks.empty() ? 0 : gAllMasks.back();
}

const std::vector<uint32_t>& Masks()
{
    return gAllMasks;
}

uint32_t PreviousMask()
{
    return gAllMasks.empty() ? 0 : gAllMasks.back();
}

uint32_t Tap(uint32_t button)
{
    // Asked for on every pass, a button therefore alternates between down and up, giving a new
    // edge every second pass.
    return (PreviousMask() & button) ? 0 : button;
}

bool WriteScript(const std::string& path, const std::string& header)
{
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    std::fputs(header.c_str(), f);
    const std::vector<uint32_t>& masks = gAllMasks;
    size_t i = 0;
    // Equal neighbouring masks become one line, numbered from pass 0, and idle stretches are
    // skipped: masks 0, 5, 5, 0 write a single line for 1-2.
    while (i < masks.size()) {
        size_t j = i;
        while (j + 1 < masks.size() && masks[j + 1] == masks[i])
            ++j;
        if (masks[i] != 0) {
            if (i == j)
                std::fprintf(f, "%zu %s\n", i, ButtonList(masks[i]).c_str());
            else
                std::fprintf(f, "%zu-%zu %s\n", i, j, ButtonList(masks[i]).c_str());
        }
        i = j + 1;
    }
    // The data is forced to disk before the rename, so the final name is not given to a file still
    // waiting to be written.
    bool ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    // fclose stands first so that it runs even after a failed flush.
    ok = std::fclose(f) == 0 && ok;
    // mkstemp makes the file private; a script is an ordinary source file.
    ok = ok && chmod(temp.c_str(), 0644) == 0;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace driver
