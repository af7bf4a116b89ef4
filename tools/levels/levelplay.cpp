// levelplay.cpp -- finds a button script that finishes a level, by playing the real engine.
//
// Usage: covert-levelplay --level N --data DIR --out SCRIPT [--max-frames F] [--step S]
//                         [--horizon H] [--controller-only] [--verbose]
//        covert-levelplay --whole-game --data DIR --out SCRIPT [...]
//
// The game runs in this process exactly as `covert --headless --warp N --data DIR` runs it,
// with the buttons of each pass chosen here. Every S passes the search tries a handful of
// short button patterns (walk, jump, double jump, crawl, stand, turn and fire, ...): each is
// tried on a copy of the game's state, which then plays on for H passes with a simple
// controller, and is scored by how far right the agent got, the damage dealt and the hit
// points kept. The best pattern is played for real and the search moves on. Message
// reading is passed by holding B, so a script does not depend on the length of the speech
// clips. The result is a button script for `covert --input` that replays the same game.
// --controller-only plays with the controller alone, no search: a rough measure of how
// forgiving a level is to plain play. --max-frames: 4000 passes for a level, 40000 for
// the whole game. SCRIPT is written only when the search succeeds (exit status 0); a
// failed search leaves it as it was (exit status 1).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_driver.h"
#include "game/world.h"
#include "scenes/scenes.h"
#include "services/state.h"

namespace {

using namespace driver;  // the buttons, Pass, Tap
size_t PassCount()
{
    return driver::Masks().size();
}

bool Completed()
{
    return gScene.CurrentScene == kSceneLevelComplete && gWorld.EntityTable[0].hitPoints > 0;
}
bool Failed()
{
    return gScene.CurrentScene != kSceneGameplay && gScene.CurrentScene != kSceneLevelComplete;
}

// Probes the agent's body with a given height, leaving it as it was.
bool FreeWithHeight(int32_t fx, int32_t fy, int height)
{
    Entity& p = gWorld.EntityTable[0];
    int32_t saved = p.bodyHeight;
    p.bodyHeight = height;
    bool free = BodyIsFree(fx, fy, 0);
    p.bodyHeight = saved;
    return free;
}

// A destructible wall within 10 columns ahead, in the rows the agent's shots fly at: near
// enough to shoot, far enough that the shot starts before it.
bool BreakableAhead(const Entity& p)
{
    if (p.facing != 0)
        return false;
    const int column = p.x / 2 + 2;
    for (int c = column; c < column + 10 && c < kMapWidth; ++c)
        for (int r = p.y - 10; r <= p.y - 7; ++r)
            if (r >= 0 && gMap.TileCodeMap[r * kMapWidth + c] == 12)
                return true;
    return false;
}

// The controller that plays on after each tried pattern: walk right, shoot what stands in
// the way, jump walls and gaps, crawl where the ceiling is low.
uint32_t Controller()
{
    if (gScene.CurrentScene != kSceneGameplay)
        return 0;
    if (gWorld.GameplaySubState == kGameplayMessage)
        return kSkipB;
    if (gWorld.GameplaySubState == kGameplayFlash)
        return PreviousMask() & (kRightB | kLeftB);
    const Entity& p = gWorld.EntityTable[0];
    if (p.hitPoints <= 0)
        return 0;

    // A live enemy ahead at about the same height, within shooting range.
    if (gWorld.PlayerStance != 1) {
        int best = -1, bestDistance = 1 << 30;
        for (int i = 1; i < kEntities; ++i) {
            const Entity& e = gWorld.EntityTable[i];
            if (!e.active || e.hitPoints <= 0)
                continue;
            int dx = e.x - p.x, dy = e.y - p.y;
            if (dy < -10 || dy > 10 || dx < -60 || dx > 170)
                continue;
            if (std::abs(dx) < bestDistance) {
                bestDistance = std::abs(dx);
                best = i;
            }
        }
        if (best >= 0) {
            const Entity& e = gWorld.EntityTable[best];
            int wantFacing = e.x >= p.x ? 0 : 1;
            bool armed = gWorld.AmmoA > 0 || gWorld.AmmoB > 0;
            if (armed || bestDistance <= 26) {
                if (p.facing != wantFacing)
                    return wantFacing ? kLeftB : kRightB;
                if (gWorld.PlayerStance == 3)
                    return kFireB;
                return Tap(kFireB);
            }
        }
    }

    if (gWorld.PlayerStance == 1) {
        if (FreeWithHeight(p.fixedX, p.fixedY - 6 * kPixel, 8))
            return kUpB;
        return kRightB;
    }
    bool onGround = !BodyIsFree(p.fixedX, p.fixedY + kPixel, 0);
    bool blocked = !BodyIsFree(p.fixedX + 4 * kPixel, p.fixedY, 0);
    if (onGround && (gWorld.AmmoA > 0 || gWorld.AmmoB > 0) && BreakableAhead(p))
        return gWorld.PlayerStance == 3 ? kFireB : Tap(kFireB);
    if (onGround) {
        if (blocked) {
            if (FreeWithHeight(p.fixedX + 4 * kPixel, p.fixedY, 8))
                return kDownB;
            return kRightB | Tap(kJumpB);
        }
        // A drop ahead: jump from the edge.
        if (BodyIsFree(p.fixedX + 10 * kPixel, p.fixedY + 4 * kPixel, 0))
            return kRightB | Tap(kJumpB);
        return kRightB;
    }
    if (gSurvivors.JumpCount == 1 && p.velY > -120000) {
        bool wallAhead = !BodyIsFree(p.fixedX + 24 * kPixel, p.fixedY, 0);
        bool noFloorAhead = BodyIsFree(p.fixedX + 40 * kPixel, p.fixedY + 30 * kPixel, 0);
        if (wallAhead || noFloorAhead)
            return kRightB | Tap(kJumpB);
    }
    return kRightB;
}

// Short button patterns the search chooses from; pattern 0 is the controller itself.
constexpr int kPatterns = 14;

// Longer patterns for when the short ones have made no headway for a while: back off for
// some passes, turn, then jump, double-jump or fire before the controller takes over.
constexpr int kEscapeBacks[] = {3, 6, 10, 15, 22, 32, 45};
constexpr int kEscapeActions = 4;
constexpr int kEscapes = 7 * kEscapeActions;
int EscapeLength(int escape)
{
    return kEscapeBacks[escape / kEscapeActions] + 12;
}

uint32_t EscapeMask(int escape, int k)
{
    const int back = kEscapeBacks[escape / kEscapeActions], action = escape % kEscapeActions;
    if (k < back)
        return kLeftB;
    if (k == back)
        return kRightB;
    const int t = k - back - 1;
    switch (action) {
    case 1: return kRightB | (t == 0 ? Tap(kJumpB) : 0);
    case 2: return kRightB | (t == 0 || t == 6 ? Tap(kJumpB) : 0);
    case 3: return t < 10 ? (gWorld.PlayerStance == 3 ? kFireB : Tap(kFireB)) : kRightB;
    }
    return Controller();
}

uint32_t PatternMask(int pattern, int k)
{
    if (pattern >= kPatterns)
        return EscapeMask(pattern - kPatterns, k);
    switch (pattern) {
    case 0: return Controller();
    case 1: return kRightB;
    case 2: return kRightB | (k < 2 ? Tap(kJumpB) : 0);
    case 3: return kLeftB;
    case 4: return kLeftB | (k < 2 ? Tap(kJumpB) : 0);
    case 5: return 0;
    case 6: return k == 0 ? kDownB : kRightB;
    case 7: return k < 2 ? kUpB : kRightB;
    case 8: return k == 0 ? Tap(kFireB) : 0;
    case 9: return k == 0 ? kLeftB : (k == 1 ? Tap(kFireB) : 0);
    case 10: return k == 0 ? kRightB : (k == 1 ? Tap(kFireB) : 0);
    case 11: return kFireB;
    case 12: return k < 2 ? Tap(kJumpB) : 0;
    case 13: return k == 0 ? kDownB : kLeftB;
    }
    return 0;
}

int StartHitPoints[kEntities];

// How good the present state is: a finish beats everything (sooner is better), a death
// loses everything; otherwise distance to the right, damage dealt (the special enemy's
// above all where its death ends the level), rounds in hand, and hit points kept.
double Score(int framesUsed)
{
    if (Completed())
        return 1e9 - framesUsed;
    const Entity& p = gWorld.EntityTable[0];
    if (p.hitPoints <= 0 || Failed())
        return -1e9 + p.x;
    double damage = 0, bossDamage = 0;
    for (int i = 1; i < kEntities; ++i) {
        const Entity& e = gWorld.EntityTable[i];
        if (!e.active || StartHitPoints[i] <= 0)
            continue;
        int lost = StartHitPoints[i] - (e.hitPoints > 0 ? e.hitPoints : 0);
        damage += lost;
        if (e.type & 1)
            bossDamage += lost;
    }
    double bossWeight = BossEndsLevel[gScene.LevelNumber] ? 1500 : 0;
    // Rounds in hand count too, so pickups are worth a step aside.
    return p.x + 100.0 * damage + bossWeight * bossDamage + 3.0 * (gWorld.AmmoA + gWorld.AmmoB) -
           3000.0 * (5 - p.hitPoints);
}

bool Finished()
{
    return Completed() || Failed() || gWorld.EntityTable[0].hitPoints <= 0;
}

// Passes a pattern plays for.
int PatternLength(int pattern, int step)
{
    return pattern >= kPatterns ? EscapeLength(pattern - kPatterns) : step;
}

// Tries patterns first..last-1 from the present state: each from a copy of the game saved
// here, playing the pattern and the controller for `horizon` more passes, and scored; then
// the game is put back as it was.
std::vector<double> TryPatterns(int first, int last, int step, int horizon)
{
    const int n = last - first;
    std::vector<double> scores(n, -2e9);
    const std::unique_ptr<Snapshot> saved(new Snapshot);
    Save(*saved);
    for (int i = 0; i < n; ++i) {
        const int c = first + i;
        Restore(*saved);
        int used = 0;
        const int length = PatternLength(c, step);
        for (int k = 0; k < length && !Finished(); ++k, ++used)
            Pass(PatternMask(c, k));
        for (int k = 0; k < horizon && !Finished(); ++k, ++used)
            Pass(Controller());
        scores[i] = Score(used);
    }
    Restore(*saved);
    return scores;
}

// The comment lines a script starts with.
std::string ScriptHeader(int level, const std::string& note)
{
    std::string header =
        level < 0
            ? "# Plays the whole game from power-on: Tutorial, New Game, levels 1-6, the ending,\n"
              "# the credits and the closing picture, until the program ends.\n"
            : "# Finishes level " + std::to_string(level) + " from `covert --headless --warp " +
                  std::to_string(level) + "`.\n";
    return header + "# Found by covert-levelplay (tools/levels); " + note + "\n";
}

// Headway: how far right the agent got and the damage dealt so far. When it has not grown
// for kStuckSteps choices, the longer escape patterns are tried instead.
constexpr int kStuckSteps = 40;
double BestHeadway = -1e18;
int StepsWithoutHeadway = 0;

// Notes every actor's hit points as the freshly loaded level has them; the headway starts
// again from there.
void NoteStartHitPoints()
{
    for (int i = 0; i < kEntities; ++i)
        StartHitPoints[i] = gWorld.EntityTable[i].active ? gWorld.EntityTable[i].hitPoints : 0;
    BestHeadway = -1e18;
    StepsWithoutHeadway = 0;
}

double Headway()
{
    double damage = 0;
    for (int i = 1; i < kEntities; ++i) {
        const Entity& e = gWorld.EntityTable[i];
        if (e.active && StartHitPoints[i] > 0)
            damage += StartHitPoints[i] - (e.hitPoints > 0 ? e.hitPoints : 0);
    }
    return gWorld.EntityTable[0].x + 100.0 * damage;
}

// Tries the patterns and plays the best one (fewer passes if the scene ends).
void PlayBestPattern(int step, int horizon, bool verbose)
{
    const double headway = Headway();
    if (headway > BestHeadway + 1) {
        BestHeadway = headway;
        StepsWithoutHeadway = 0;
    }
    const bool stuck = ++StepsWithoutHeadway > kStuckSteps;
    const int first = stuck ? kPatterns : 0, last = stuck ? kPatterns + kEscapes : kPatterns;
    std::vector<double> scores = TryPatterns(first, last, step, stuck ? 3 * horizon : horizon);
    int best = 0;
    for (int c = 1; c < last - first; ++c)
        if (scores[c] > scores[best])
            best = c;
    best += first;
    if (stuck)
        StepsWithoutHeadway = 0;
    if (verbose) {
        const Entity& p = gWorld.EntityTable[0];
        std::fprintf(stderr,
                     "pass %zu level %d x %d y %d hp %d ammo %d/%d: pattern %d score %.0f\n",
                     PassCount(), gScene.LevelNumber, p.x, p.y, p.hitPoints, gWorld.AmmoA,
                     gWorld.AmmoB, best, scores[best - first]);
    }
    const int length = PatternLength(best, step);
    for (int k = 0;
         k < length && gScene.CurrentScene == kSceneGameplay && gWorld.EntityTable[0].hitPoints > 0;
         ++k)
        Pass(PatternMask(best, k));
}

// The front end played as a person would: START to the menu, Tutorial first and New Game
// after it, and a fresh press on every picture as soon as it takes one.
bool TutorialDone = false;
uint32_t FrontEnd()
{
    switch (gScene.CurrentScene) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: return Tap(driver::kStartB);
    case 8: {
        if (gScene.TransitionCountdown != 0)
            return 0;
        const int wanted = TutorialDone ? 0 : 3;
        if (gScene.MenuSelection != wanted)
            return Tap(kRightB);
        return Tap(kJumpB);
    }
    case 9:
    case 12: return 0;  // these move on by themselves within a second
    case 23: TutorialDone = true; [[fallthrough]];
    default:
        // Pictures that wait for a press take one after their first 64 frames.
        return gScene.SceneTimer > 64 ? Tap(kJumpB) : 0;
    }
}

// The whole game from power-on: the front end by FrontEnd, every level by the search.
// Returns true when the program ended without the agent ever dying.
bool PlayWholeGame(int maxFrames, int step, int horizon, bool verbose)
{
    int seenLevel = -1;
    bool died = false;
    while (gLoop.RunningFlag && static_cast<int>(PassCount()) < maxFrames) {
        if (gSurvivors.LoadedLevel != seenLevel && gSurvivors.LoadedLevel != kNoLevel) {
            seenLevel = gSurvivors.LoadedLevel;
            NoteStartHitPoints();
        }
        if (gSurvivors.LoadedLevel == kNoLevel)
            seenLevel = -1;  // a death: the level is loaded again
        if (gScene.CurrentScene == kSceneDeath)
            died = true;
        if (gScene.CurrentScene != kSceneGameplay) {
            Pass(FrontEnd());
            continue;
        }
        if (gWorld.GameplaySubState != kGameplayPlay || gWorld.EntityTable[0].hitPoints <= 0 ||
            gSurvivors.LoadedLevel != gScene.LevelNumber) {
            Pass(Controller());
            continue;
        }
        PlayBestPattern(step, horizon, verbose);
    }
    return !gLoop.RunningFlag && !died;
}

// Writes the script only when the search succeeded, so a failed search never replaces a
// working script; returns the exit status.
int Conclude(const std::string& out, int level, bool done, const std::string& note)
{
    const std::string what = level < 0 ? "whole game" : "level " + std::to_string(level);
    if (!done) {
        std::fprintf(stderr, "covert-levelplay: %s: %s; %s left as it was\n", what.c_str(),
                     note.c_str(), out.c_str());
        return 1;
    }
    if (!driver::WriteScript(out, ScriptHeader(level, note))) {
        std::fprintf(stderr, "covert-levelplay: cannot write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(stderr, "covert-levelplay: %s: %s\n", what.c_str(), note.c_str());
    return 0;
}

}  // namespace

const char kUsage[] =
    "usage: covert-levelplay (--level N | --whole-game) --data DIR --out SCRIPT\n"
    "         [--max-frames F] [--step S] [--horizon H] [--controller-only]\n"
    "         [--verbose]\n"
    "Finds a button script that finishes level N (0-6), or the whole game from\n"
    "power-on, by playing the game in this process. DIR holds data/ (a build folder).\n"
    "The script replays with: covert --headless --warp N --input SCRIPT\n"
    "(--whole-game: without --warp). SCRIPT is written only when the search succeeds\n"
    "(exit status 0); a failed search leaves it as it was (exit status 1).\n"
    "--max-frames: 4000 passes for a level, 40000 for the whole game.\n";

int main(int argc, char** argv)
{
    int level = -1, maxFrames = -1, step = 4, horizon = 60;
    bool verbose = false, controllerOnly = false, wholeGame = false;
    std::string data, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "covert-levelplay: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--level")
            level = std::atoi(next().c_str());
        else if (a == "--data")
            data = next();
        else if (a == "--out")
            out = next();
        else if (a == "--max-frames")
            maxFrames = std::atoi(next().c_str());
        else if (a == "--step")
            step = std::atoi(next().c_str());
        else if (a == "--horizon")
            horizon = std::atoi(next().c_str());
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--controller-only")
            controllerOnly = true;
        else if (a == "--whole-game")
            wholeGame = true;
        else {
            std::fprintf(stderr, "covert-levelplay: unknown option %s\n", a.c_str());
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if ((wholeGame ? level != -1 : (level < 0 || level > 6)) || data.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (wholeGame) {
        if (!driver::StartGame({"--headless", "--data", data.c_str()}, argv[0]))
            return 2;
        const bool done = PlayWholeGame(maxFrames < 0 ? 40000 : maxFrames, step, horizon, verbose);
        const std::string note =
            done ? "the program ends after " + std::to_string(PassCount()) + " passes"
                 : "NOT complete: stopped at pass " + std::to_string(PassCount());
        std::_Exit(Conclude(out, -1, done, note));
    }
    const std::string warp = std::to_string(level);
    if (!driver::StartGame({"--headless", "--warp", warp.c_str(), "--data", data.c_str()}, argv[0]))
        return 2;

    // The first pass loads the level; note every enemy's starting hit points then.
    Pass(0);
    NoteStartHitPoints();

    if (maxFrames < 0)
        maxFrames = 4000;
    while (static_cast<int>(PassCount()) < maxFrames && !Finished()) {
        if (gScene.CurrentScene != kSceneGameplay || gWorld.GameplaySubState != kGameplayPlay ||
            controllerOnly) {
            Pass(Controller());
            continue;
        }
        PlayBestPattern(step, horizon, verbose);
    }
    bool done = Completed();
    const Entity& p = gWorld.EntityTable[0];
    std::string note = done ? "level complete after " + std::to_string(PassCount()) +
                                  " passes with " + std::to_string(p.hitPoints) + " hit points left"
                            : "NOT complete: stopped at pass " + std::to_string(PassCount());
    std::_Exit(Conclude(out, level, done, note));
}
