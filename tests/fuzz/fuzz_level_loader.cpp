// A level file of any bytes: loaded as the game loads it, then played for twelve passes
// with the buttons the input's first bytes choose. The first byte also picks the level
// number (0-6); the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/device.h"
#include "device/headless_device.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/automation.h"
#include "services/datafile.h"
#include "services/input.h"
#include "services/state.h"

namespace {

std::string Root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/covert-fuzz-level.XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    Root = pattern;
    if (std::system(("mkdir -p '" + Root + "/data'").c_str()) != 0)
        std::abort();
    std::atexit([] { std::system(("rm -rf '" + Root + "'").c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int level = data[0] % 7;
    const std::string path = Root + "/data/level" + std::to_string(level) + ".dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    ResetProgramState();
    SetDevice(HeadlessDevice());
    DataRoot = Root;
    // Buttons for each pass from the bytes after the level number, RIGHT+A+X by default.
    std::string script;
    for (uint32_t pass = 0; pass < 12; ++pass) {
        const uint8_t b = size > 1 + pass ? data[1 + pass] : 0;
        script += std::to_string(pass) + (b & 1 ? " LEFT" : " RIGHT") + (b & 2 ? "+A" : "") + (b & 4 ? "+X" : "") +
                  (b & 8 ? "+DOWN" : "") + "\n";
    }
    std::string error;
    if (!ParseScript(script, error))
        std::abort();
    EnterScene(16);
    LevelNumber = static_cast<uint8_t>(level);
    // Logic and drawing of each pass and the poll; the conversion to the screen
    // depends on no level byte.
    for (int pass = 0; pass < 12 && RunningFlag; ++pass) {
        FrameTick();
        PollInput(ScriptButtons(FrameCounter));
        ++FrameCounter;
    }
    unlink(path.c_str());
    return 0;
}
