// contrast.cpp -- how well the actors and the captions read in play, measured in the real
// game's frames.
//
// Usage: covert-contrast --data DIR --scripts DIR [--levels 0,1,...] [--threshold T]
//        covert-contrast --data DIR --level N --input SCRIPT [--threshold T]
//
// Each level is played in this process, from a fresh start each, exactly as
// `covert --headless --warp N --input SCRIPT` plays it, with the completion scripts of
// tests/replay/levels/ (levelN.txt) as the usual input. After every play frame the actors
// are laid over an owner map as the game drew them, and for the agent and each enemy type
// (in each of three states: live, hurt = frame offset 12 with hit points left, dying)
// the tool sums, against the pixels right around the figure:
//   edge    mean luma difference (0-255) across the figure's outline, and the share of
//           outline pairs that differ by at least the threshold (default 40);
//   shown   the same on the picture as shown, after the persistence filter;
//   body    mean luma of the figure against the mean luma around it.
// For captions over play it reports the backdrop under the caption's letters: its mean
// luma and the share of letter pixels on a backdrop brighter than 120 (white on bright).
// Figures to compare art by; no test depends on them.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "contrast_measure.h"
#include "engine_driver.h"
#include "game/game.h"
#include "game/world.h"
#include "scenes/scenes.h"
#include "services/canvas.h"
#include "services/state.h"

namespace {

constexpr int kPlayScene = 16;
constexpr int kMaxPasses = 12000;
constexpr uint8_t kCaptionColour = 15;
constexpr double kBrightBackdrop = 120;

enum State { kLive, kHurt, kDying, kStates };
const char* const kStateNames[kStates] = {"live", "hurt", "dying"};

struct Key {
    int type;
    int state;
    bool operator<(const Key& o) const { return type != o.type ? type < o.type : state < o.state; }
};

struct CaptionTally {
    uint64_t frames = 0, letters = 0, bright = 0;
    double lumaSum = 0;
    uint64_t colours[16] = {};  // backdrop colours under the letters
};

// The level view alone (no actors, pickups, bullets or text) of the frame just drawn,
// drawn again by the game's own DrawLevelView into a spare copy of the canvas.
uint8_t LevelView[kCanvasBytes];

void CaptureLevelView()
{
    static uint8_t saved[kCanvasBytes];
    std::memcpy(saved, gCanvas.FrameBuffer, sizeof saved);
    DrawLevelView();
    std::memcpy(LevelView, gCanvas.FrameBuffer, sizeof LevelView);
    std::memcpy(gCanvas.FrameBuffer, saved, sizeof saved);
}

// The view's colour at logical row `row`, canvas column `col`.
uint8_t ViewColour(int row, int col)
{
    return LevelView[2 * row * kCanvasWidth + col];
}

// Counts the colours of the level view right around the actors (within two logical
// pixels) into `around`.
void CountAround(const contrast::OwnerMap& map, uint64_t (&around)[16])
{
    for (int row = 0; row < contrast::kRows; ++row)
        for (int col = 0; col < contrast::kWidth; col += 2) {
            if (map.owner[row * 320 + col] != contrast::kNoOwner)
                continue;
            bool near = false;
            for (int r = std::max(0, row - 2); r <= std::min(contrast::kRows - 1, row + 2) && !near;
                 ++r)
                for (int c = std::max(0, col - 4);
                     c <= std::min(contrast::kWidth - 1, col + 4) && !near; ++c)
                    near = map.owner[r * 320 + c] != contrast::kNoOwner;
            if (near)
                ++around[ViewColour(row, col) & 15];
        }
}

// "c:share% ..." for the most frequent colours, largest first.
std::string TopColours(const uint64_t* counts, int shown)
{
    uint64_t total = 0;
    for (int c = 0; c < 16; ++c)
        total += counts[c];
    std::vector<int> order(16);
    for (int c = 0; c < 16; ++c)
        order[c] = c;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return counts[a] > counts[b]; });
    std::string out;
    char item[32];
    for (int k = 0; k < shown && total && counts[order[k]]; ++k) {
        std::snprintf(item, sizeof item, "%s%d:%.0f%%", k ? " " : "", order[k],
                      100.0 * counts[order[k]] / total);
        out += item;
    }
    return out;
}

double PaletteLuma(uint8_t v)
{
    return contrast::Luma(gScreen.Palette[v][0], gScreen.Palette[v][1], gScreen.Palette[v][2]);
}

// Lays every drawn actor into the map; returns the figure id of each entity or -1.
void LayActors(contrast::OwnerMap& map)
{
    map.Clear();
    for (int i = 0; i < kEntities; ++i) {
        const Entity& e = gWorld.EntityTable[i];
        if (!e.active)
            continue;
        const int s = e.x - gWorld.CameraX;
        if (!ActorOnScreen(s))
            continue;
        const uint16_t sprite = static_cast<uint16_t>(e.frame + kActorSpriteBase);
        // The agent may have turned after it was drawn (player control runs last): take
        // the facing whose picture the canvas holds.
        bool mirrored = e.facing != 0;
        if (i == 0) {
            int match[2] = {0, 0};
            for (int m = 0; m < 2; ++m) {
                contrast::OwnerMap probe;
                contrast::LaySprite(probe, gCanvas.SpriteSheet, kStoreBytes, sprite, s - 16,
                                    e.y - 16, m == 1, 0);
                for (int p = 0; p < contrast::kWidth * contrast::kRows; ++p)
                    if (probe.owner[p] == 0 &&
                        gCanvas.FrameBuffer[2 * (p / 320) * 320 + p % 320] == probe.colour[p])
                        ++match[m];
            }
            mirrored = match[1] > match[0];
        }
        contrast::LaySprite(map, gCanvas.SpriteSheet, kStoreBytes, sprite, s - 16, e.y - 16,
                            mirrored, i);
    }
}

void MeasureCaption(const contrast::OwnerMap& map, uint16_t drawnCountdown, CaptionTally& tally)
{
    const int top = drawnCountdown / 12 + 16;
    uint64_t letters = 0;
    for (int row = top; row < top + 56 && row < contrast::kRows; ++row)
        for (int col = 0; col < contrast::kWidth; ++col) {
            if (gCanvas.FrameBuffer[2 * row * 320 + col] != kCaptionColour ||
                map.owner[row * 320 + col] != contrast::kNoOwner)
                continue;
            const uint8_t behind = ViewColour(row, col);
            if (behind == kCaptionColour)
                continue;  // white scenery, not a letter
            const double l = PaletteLuma(behind);
            ++letters;
            ++tally.colours[behind & 15];
            tally.lumaSum += l;
            if (l > kBrightBackdrop)
                ++tally.bright;
        }
    if (letters) {
        ++tally.frames;
        tally.letters += letters;
    }
}

std::string TypeName(int type)
{
    return type == 0 ? "agent" : "type " + std::to_string(type);
}

// Plays one level with its script and prints its table. Runs in a child process.
int MeasureLevel(const char* argv0, const std::string& data, int level, const std::string& script,
                 double threshold)
{
    const std::string warp = std::to_string(level);
    if (!driver::StartGame({"--headless", "--warp", warp.c_str(), "--input", script.c_str(),
                            "--data", data.c_str()},
                           argv0))
        return 2;

    std::map<Key, contrast::Tally> tallies;
    CaptionTally caption;
    contrast::OwnerMap map;
    uint64_t playFrames = 0;
    uint64_t aroundActors[16] = {};
    for (int pass = 0; pass < kMaxPasses && gLoop.RunningFlag; ++pass) {
        const uint16_t countdownBefore = gScene.CaptionCountdown;
        // The buttons come from the script. The end of a pass leaves the frame and the
        // picture shown alone, so they are measured after the whole pass.
        driver::Pass(0);
        const bool play = gScene.CurrentScene == kPlayScene &&
                          gWorld.GameplaySubState == kGameplayPlay &&
                          gSurvivors.LoadedLevel == level;
        if (play) {
            ++playFrames;
            CaptureLevelView();
            LayActors(map);
            CountAround(map, aroundActors);
            for (int i = 0; i < kEntities; ++i) {
                const Entity& e = gWorld.EntityTable[i];
                if (!e.active)
                    continue;
                const int offset = (e.frame - e.spriteBase) & 0xff;
                const int state = e.hitPoints <= 0 ? kDying : (offset == 12 ? kHurt : kLive);
                contrast::MeasureFigure(map, i, gCanvas.FrameBuffer, gScreen.Palette,
                                        gScreen.OutputBuffer, threshold, tallies[{e.type, state}]);
            }
            if (gScene.CaptionCountdown > 0 || countdownBefore == 1)
                MeasureCaption(map, static_cast<uint16_t>(gScene.CaptionCountdown + 1), caption);
        }
        if (gScene.CurrentScene != kPlayScene && playFrames > 0)
            break;  // won, lost or left
    }

    std::printf("level %d: %llu play frames, ended in scene %d\n", level,
                static_cast<unsigned long long>(playFrames), gScene.CurrentScene);
    std::printf("  %-8s %-6s %6s %7s %6s %7s %6s %6s %6s\n", "actor", "state", "frames", "edge",
                "read%", "shown", "read%", "body", "shown");
    for (const auto& [key, t] : tallies) {
        if (t.frames == 0)
            continue;
        std::printf("  %-8s %-6s %6llu %7.1f %6.1f %7.1f %6.1f %6.1f %6.1f\n",
                    TypeName(key.type).c_str(), kStateNames[key.state],
                    static_cast<unsigned long long>(t.frames), t.MeanDelta(), 100 * t.ReadShare(),
                    t.ShownMeanDelta(), 100 * t.ShownReadShare(), t.MeanBody(), t.ShownMeanBody());
    }
    std::printf("  colours around the actors: %s\n", TopColours(aroundActors, 6).c_str());
    if (caption.letters)
        std::printf(
            "  caption: %llu frames, backdrop luma %.1f under the letters, %.1f%% of letters on a "
            "backdrop "
            "above %.0f; colours: %s\n",
            static_cast<unsigned long long>(caption.frames), caption.lumaSum / caption.letters,
            100.0 * caption.bright / caption.letters, kBrightBackdrop,
            TopColours(caption.colours, 6).c_str());
    else
        std::printf("  caption: none over play\n");
    std::fflush(stdout);
    return 0;
}

const char kUsage[] =
    "usage: covert-contrast --data DIR (--scripts DIR [--levels 0,1,...] | --level N --input "
    "SCRIPT) "
    "[--threshold T]\n";

[[noreturn]] void Usage()
{
    std::fputs(kUsage, stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string data, scripts, input;
    std::vector<int> levels;
    int level = -1;
    double threshold = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            Usage();
        const std::string v = argv[++i];
        if (a == "--data")
            data = v;
        else if (a == "--scripts")
            scripts = v;
        else if (a == "--input")
            input = v;
        else if (a == "--level")
            level = std::atoi(v.c_str());
        else if (a == "--threshold")
            threshold = std::atof(v.c_str());
        else if (a == "--levels") {
            for (size_t p = 0; p < v.size();) {
                levels.push_back(std::atoi(v.c_str() + p));
                const size_t comma = v.find(',', p);
                p = comma == std::string::npos ? v.size() : comma + 1;
            }
        } else
            Usage();
    }
    if (data.empty() || (scripts.empty() == input.empty()))
        Usage();
    if (!input.empty()) {
        if (level < 0 || level > 6)
            Usage();
        levels = {level};
    } else if (levels.empty())
        levels = {0, 1, 2, 3, 4, 5, 6};
    int status = 0;
    for (int n : levels) {
        if (n < 0 || n > 6)
            Usage();
        const std::string script =
            input.empty() ? scripts + "/level" + std::to_string(n) + ".txt" : input;
        if (MeasureLevel(argv[0], data, n, script, threshold) != 0)
            status = 1;
    }
    return status;
}
