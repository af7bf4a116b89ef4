// A level file of any bytes, loaded as the game loads it and played for 300 passes with
// every other asset of the game in place (pictures, sprites, sounds, speech, music; from
// COVERT_FUZZ_DATA, the built data folder, when it is set), with the buttons the input's
// first bytes choose. The first byte also picks the level number (0-6); the rest is the
// file.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/headless_device.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/automation.h"
#include "services/canvas.h"
#include "services/datafile.h"
#include "services/input.h"
#include "services/present.h"
#include "services/state.h"

namespace {

constexpr int kPasses = 300;

std::string Root;
// The stores as LoadAssets filled them, put back before each input.
std::vector<uint8_t> Images, Sprites;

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
    // Every asset but the levels, which each input brings.
    if (const char* data = std::getenv("COVERT_FUZZ_DATA")) {
        if (DIR* d = opendir(data)) {
            while (const dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name[0] == '.' || name.compare(0, 5, "level") == 0)
                    continue;
                if (symlink((std::string(data) + "/" + name).c_str(),
                            (Root + "/data/" + name).c_str()) != 0)
                    std::abort();
            }
            closedir(d);
        }
    }
    ResetProgramState();
    SetDevice(HeadlessDevice());
    gDataRoot = Root;
    LoadAssets();
    Images.assign(gCanvas.ImageBank, gCanvas.ImageBank + kStoreBytes);
    Sprites.assign(gCanvas.SpriteSheet, gCanvas.SpriteSheet + kStoreBytes);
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
    gDataRoot = Root;
    std::memcpy(gCanvas.ImageBank, Images.data(), kStoreBytes);
    std::memcpy(gCanvas.SpriteSheet, Sprites.data(), kStoreBytes);
    BuildPalette();
    LoadEffects();
    // Buttons for each pass from the bytes after the level number, cycled over the passes
    // (RIGHT+A+X by default), so the agent walks, jumps, fires, crawls and turns.
    const size_t choices = size > 1 ? std::min<size_t>(size - 1, 64) : 0;
    std::string script;
    for (uint32_t pass = 0; pass < kPasses; ++pass) {
        const uint8_t b = choices ? data[1 + pass % choices] : 0;
        script += std::to_string(pass) + (b & 1 ? " LEFT" : " RIGHT") + (b & 2 ? "+A" : "") +
                  (b & 4 ? "+X" : "") + (b & 8 ? "+DOWN" : "") + (b & 16 ? "+UP" : "") + "\n";
    }
    std::string error;
    if (!ParseScript(script, error))
        std::abort();
    EnterScene(16);
    gScene.LevelNumber = static_cast<uint8_t>(level);
    // The whole pass as the main loop runs it, the presentation included.
    for (int pass = 0; pass < kPasses && gLoop.RunningFlag; ++pass) {
        RunPass();
    }
    unlink(path.c_str());
    return 0;
}
