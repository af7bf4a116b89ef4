// engine_driver.h -- the game run inside a level tool, one main-loop pass at a time, with
// the buttons the tool chooses: the replay search (covert-levelplay) and the human-like
// player (covert-levelbot) both drive the real engine through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/headless_device.h"
#include "game/world.h"
#include "services/audio.h"
#include "services/state.h"

namespace driver {

constexpr uint32_t Bit(int button)
{
    return 1u << button;
}
constexpr uint32_t kRightB = Bit(kRight), kLeftB = Bit(kLeft), kUpB = Bit(kUp), kDownB = Bit(kDown);
constexpr uint32_t kJumpB = Bit(kA), kFireB = Bit(kX), kSkipB = Bit(kB), kStartB = Bit(kStart);
constexpr int kPixel = 65536;  // one unit of a 16.16 position

// Starts the game in this process as `covert ARGS...` would start, headless, with the
// buttons of every pass given to Pass: a fresh game each time, whatever ran before it.
// False when the options are refused.
bool StartGame(std::vector<const char*> args, const char* argv0);

// One main-loop pass, as the main loop runs it, with `mask` down at its poll.
void Pass(uint32_t mask);

// The buttons of every pass so far, and of the last one.
const std::vector<uint32_t>& Masks();
uint32_t PreviousMask();

// A press that needs a fresh edge: the button, unless it was already down last pass.
uint32_t Tap(uint32_t button);

// The game as values, taken between passes: restored, the game goes on as it would have
// from where it was saved, the buttons played so far included. (The tools run no button
// script, recording or trace, so automation holds nothing to keep; the canvas is drawn
// afresh every pass.) About a megabyte: keep it on the heap.
struct Snapshot {
    LoopState loop;
    ScreenState screen;
    InputState input;
    SceneFlow scene;
    SoundState sound;
    uint16_t randomCursor = 0;
    LevelMap map;
    LevelWorld world;
    LevelSurvivors survivors;
    Headless device;  // its clock, its sounds, and channel 0
    size_t passes = 0;
};
void Save(Snapshot& snapshot);
void Restore(const Snapshot& snapshot);

// Writes the passes so far as a button script under `path`: first into a temporary file
// beside it, then renamed over it, so `path` holds either its old text or the whole new
// script. `header` lines go first, each already starting with '#'.
bool WriteScript(const std::string& path, const std::string& header);

}  // namespace driver
