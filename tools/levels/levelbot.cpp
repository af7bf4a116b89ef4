// levelbot.cpp -- a human-like player for judging levels: plays each level from
// `--warp N` over the real engine and reports how the game treats a person.
//
// Usage: covert-levelbot --data DIR [--level N ...] [--runs R | --run R] [--per-run] [--jobs J]
//                        [--script-out DIR] [--shots DIR] [--shot-every F] [--verbose]
//                        [--trace-passes A-B]
//
// Every level (or those named) is played R times (32): run r first watches the screen for
// 5 r passes, so the enemies' random moves differ from run to run. --script-out writes
// each run's buttons as a button script (levelN_runR.txt) for `covert --input`; --shots
// saves a screenshot of every hit taken (and every F passes with --shot-every);
// --verbose and --trace-passes print the player's position and reasons as it plays.
//
// The player sees what a person sees and reacts as late: every decision is made from the
// state as it was 6 passes (240 ms) earlier, and of that state only the part in view: the
// map's 160 columns on screen (remembered once seen), the actors, bullets and pickups on
// screen, the HUD, the pictures and the sound of speech. Of itself it knows what a
// player knows: the buttons it has pressed, so it carries its own seen position forward
// through those presses with the movement rules on the map it remembers. It never reads
// the level ahead of the view, the enemies' timers or the random table.
//
// It plays as a careful player who has been through the training would: walks right,
// jumps what looks jumpable (trying its own jump in its head first), crawls under low
// ceilings, collects what it passes, shoots what comes into its sights (about five single
// shots a second) and breakable walls in its way, jumps over bullets it sees coming. With
// no rounds it fights at close range: it waits for a fighter beyond its reach, times its
// blow to land first (misjudging the gap by up to 8 pixels) and steps back from a strike
// it sees starting. Message prompts get a press; the speech is listened to until it ends.
// It has three lives per level; at the right end of a level that goes on, it goes back to
// look for whoever must still be beaten.
//
// Printed (all counted from the real game state, pass by pass; a fight is an alerted enemy
// or an enemy bullet on screen):
// - a summary line per level: completed, deaths, hits taken a run (min-max), enemy alerts
//   (an enemy that was idle or patrolling notices the agent), play passes, the passes a
//   caption's rows (lines with letters) lay over the agent's body rows and the passes its
//   letters themselves lay over the agent's figure, each in all (share of play passes) and
//   in a fight, the share of play passes with music 7, and sound effects cut off before
//   80 ms (the next sound on the one channel started sooner, while the effect's clip still
//   had more to play);
// - a pacing line per level: the live enemies the level holds by type and per 320 pixels,
//   how far ahead of the agent's start the nearest stands, where a live enemy first came
//   into view (its x over the runs, and the agent's x then), the longest enemy-free stretch
//   (play passes in a row with no live enemy on screen; message reading, flashes and
//   watching left out, a death ends one) as the median and the longest over the runs, with
//   the agent's x at its ends, the rounds in hand at a win (mean, max), and the hits on
//   special enemies of which how many landed while the enemy looked away from the agent;
// - with --per-run, first one line a run with each of these figures.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../tool_input.h"
#include "device/sound_file.h"
#include "engine_driver.h"
#include "game/game.h"
#include "game/world.h"
#include "program/harness.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/automation.h"
#include "services/datafile.h"
#include "services/state.h"

namespace {

using namespace driver;  // the buttons, Pass, Tap

constexpr int kReactionPasses = 6;  // 240 ms
constexpr int kViewColumns = 160;
constexpr int kLives = 3;
constexpr int kPassLimit = 12000;  // per level, all lives together (8 minutes of play)

// ---- What the player sees ----

struct SeenActor {
    int index, type, x, y, facing, offset;  // offset: frame within its set of 16
    bool alive;
};

struct SeenBullet {
    int x, y, direction;
    bool enemy;
};

struct SeenPickup {
    int x, y, kind;
};

struct View {
    int scene = 0, subState = 0, phase = 0;
    int promptAge = 0;  // passes the message screen has shown this phase
    Entity agent{};
    int stance = 0, jumpCount = 2, ammoA = 0, ammoB = 0;
    int firstColumn = 0;
    std::array<uint8_t, kViewColumns * kMapHeight> codes{};
    std::vector<SeenActor> enemies;
    std::vector<SeenBullet> bullets;
    std::vector<SeenPickup> pickups;
};

// The views of the last passes: enough for the one a decision is made from (kReactionPasses
// before the last) and the one before it, which shows how things moved.
class SeenViews {
public:
    static constexpr int kKept = kReactionPasses + 2;
    void Record(int pass, View v) { views_[pass % kKept] = std::move(v); }
    // The view after `pass`: one of the last kKept passes recorded.
    const View& At(int pass) const { return views_[pass % kKept]; }

private:
    std::array<View, kKept> views_;
};

bool Verbose = false;

bool OnScreen(int x, int cameraX)
{
    return ActorOnScreen(x - cameraX);
}

View Look()
{
    View v;
    v.scene = gScene.CurrentScene;
    v.subState = gWorld.GameplaySubState;
    v.phase = gSurvivors.MessagePhase;
    v.promptAge = gSurvivors.MessageCounter;
    v.agent = gWorld.EntityTable[0];
    v.stance = gWorld.PlayerStance;
    v.jumpCount = gSurvivors.JumpCount;
    v.ammoA = gWorld.AmmoA;
    v.ammoB = gWorld.AmmoB;
    v.firstColumn = gWorld.CameraX / 2;
    if (gScene.CurrentScene != kSceneGameplay || gWorld.GameplaySubState != kGameplayPlay)
        return v;
    for (int r = 0; r < kMapHeight; ++r)
        std::memcpy(&v.codes[r * kViewColumns], &gMap.TileCodeMap[r * kMapWidth + v.firstColumn],
                    kViewColumns);
    for (int i = 1; i < kEntities; ++i) {
        const Entity& e = gWorld.EntityTable[i];
        if (!e.active || !OnScreen(e.x, gWorld.CameraX))
            continue;
        v.enemies.push_back({i, e.type, e.x, e.y, e.facing, (e.frame - (e.spriteBase & 255)) & 15,
                             e.hitPoints > 0});
    }
    for (const Bullet& b : gWorld.BulletTable)
        if (b.age != 0 && OnScreen(b.x, gWorld.CameraX))
            v.bullets.push_back({b.x, b.y, b.direction, b.owner != 0});
    for (const Pickup& p : gWorld.PickupTable)
        if (p.kind != 0 && p.collectTimer == 0 && OnScreen(p.x, gWorld.CameraX))
            v.pickups.push_back({p.x, p.y, p.kind});
    return v;
}

// ---- What the player remembers of the map, and its feel for its own movement ----

constexpr uint8_t kUnknown = 255;
std::vector<uint8_t> Known(kMapCells, kUnknown);

void Remember(const View& v)
{
    if (v.scene != 16 || v.subState != 0)
        return;
    for (int r = 0; r < kMapHeight; ++r)
        std::memcpy(&Known[r * kMapWidth + v.firstColumn], &v.codes[r * kViewColumns],
                    kViewColumns);
}

bool KnownSolid(int column, int row)
{
    uint8_t c = Known[row * kMapWidth + column];
    return c == 12 || c == 13 || c == 15;
}

// The body probe on the remembered map; what was never seen counts as open.
bool Free(int32_t fx, int32_t fy, int height)
{
    int c = (fx >> 16) / 2, r = fy >> 16;
    if (c < 9 || c > 1989 || r < 17 || r > 119)
        return false;
    for (int row = r - height; row < r; ++row)
        for (int col = c - 2; col <= c + 1; ++col)
            if (KnownSolid(col, row))
                return false;
    return true;
}

// The agent as the player imagines it: position, speed, jumps used, stance.
struct Body {
    int32_t fx, fy, vx, vy;
    int height, jumpCount, attack;
    bool crawling, armed;
    uint32_t previous;  // buttons of the pass before
};

Body BodyOf(const View& v, uint32_t previousMask)
{
    return {v.agent.fixedX,        v.agent.fixedY, v.agent.velX,        v.agent.velY,
            v.agent.bodyHeight,    v.jumpCount,    v.agent.attackTimer, v.stance == 1,
            v.ammoA + v.ammoB > 0, previousMask};
}

// One pass of the movement rules for the agent alone: physics, then the buttons.
void Step(Body& b, uint32_t mask)
{
    if (Free(b.fx, b.fy + kPixel, b.height))
        b.vy += 30000;
    if (Free(b.fx + b.vx, b.fy, b.height)) {
        b.fx += b.vx;
    } else if (std::abs(b.vx) > 10000) {
        int32_t s = b.vx > 0 ? kPixel : -kPixel;
        if (Free(b.fx + s, b.fy - kPixel, b.height)) {
            b.fx += s;
            b.fy -= kPixel;
        } else {
            b.vx /= 2;
        }
    }
    if (Free(b.fx, b.fy + b.vy, b.height))
        b.fy += b.vy;
    else
        b.vy = -b.vy / 8;
    b.vy = b.vy * 5 / 6;
    b.vx /= 2;
    if (b.attack > 0)
        --b.attack;

    const bool fire = mask & kFireB;
    if (b.attack == 0 && !fire) {
        if (mask & kRightB)
            b.vx += 160000;
        if (mask & kLeftB)
            b.vx -= 160000;
        if ((mask & kUpB) && b.crawling && Free(b.fx, b.fy - 6 * kPixel, 8)) {
            b.crawling = false;
            b.height = 14;
        }
        if ((mask & kDownB) && !b.crawling) {
            b.crawling = true;
            b.height = 8;
        }
        if (Free(b.fx, b.fy + kPixel, b.height)) {
            if (b.jumpCount == 0)
                b.jumpCount = 2;
        } else {
            b.jumpCount = 0;
        }
        if (!b.crawling && (mask & kJumpB) && !(b.previous & kJumpB) && b.jumpCount <= 1) {
            ++b.jumpCount;
            b.vx *= 2;
            b.vy -= 600000;
        }
    } else if (fire && !(b.previous & kFireB) && !b.crawling && !b.armed && b.attack == 0) {
        b.attack = 16;  // unarmed strike; a shot costs nothing here
    }
    b.previous = mask;
}

bool OnGround(const Body& b)
{
    return !Free(b.fx, b.fy + kPixel, b.height);
}

// A plan: the buttons of the next passes, tried in the head before they are played.
using Plan = std::vector<uint32_t>;

// Holds `direction` for `passes`, pressing jump at pass `jump` and again at `second`
// (-1: never).
Plan JumpPlan(uint32_t direction, int passes, int jump, int second)
{
    Plan p(passes, direction);
    if (jump >= 0 && jump < passes)
        p[jump] |= kJumpB;
    if (second >= 0 && second < passes)
        p[second] |= kJumpB;
    return p;
}

struct Outcome {
    int32_t x;  // canvas pixels where the body ends up
    int drop;   // rows lower than the start (negative: higher)
};

Outcome TryPlan(Body b, const Plan& p)
{
    const int32_t y0 = b.fy;
    for (uint32_t mask : p)
        Step(b, mask);
    return {b.fx / kPixel, (b.fy - y0) / kPixel};
}

// ---- The measures, from the real game state ----

struct Stats {
    int level = 0, run = 0;
    bool completed = false;
    int deaths = 0, hits = 0, alerts = 0, passes = 0, playPasses = 0;
    int captionOverAgent = 0, captionInFight = 0, music7 = 0;
    int captionInkOnAgent = 0, captionInkInFight = 0;  // the letters themselves over the figure
    int effects = 0, effectsCut = 0, effectsUnheard = 0;
    int hitPointsLeft = 0, shotsFired = 0, kills = 0;
    int lastX = 0;
    // The level as loaded: its live enemies by type, and how far ahead of the agent's start
    // the nearest of them stands (canvas pixels; -1: none).
    int enemiesByType[20] = {};
    int enemies = 0, firstEnemyAhead = -1;
    // The first live enemy that came into view in play: its x, and the agent's x then (-1: none).
    int firstSeenX = -1, firstSeenAgentX = -1;
    // The longest enemy-free stretch: play passes in a row with no live enemy on screen.
    // Message reading, flashes and the passes a run only watches are not play and neither
    // count nor break a stretch; a death or a reload of the level ends one. The agent's x
    // where it began and ended.
    int longestFree = 0, freeFromX = 0, freeToX = 0;
    int roundsAtWin = -1;  // rounds in hand when the level was won; -1: not won
    int bossHits = 0,
        bossHitsFromBehind = 0;  // hits on special enemies; of them, while it looked away
    bool outputFailed = false;   // a script or screenshot could not be written (said on stderr)
};

std::map<std::string, int> ClipMilliseconds;

// Length of a WAVE file's sample data in milliseconds, by the check the devices make;
// 0 for a file they refuse.
int ClipLength(const std::string& name)
{
    auto it = ClipMilliseconds.find(name);
    if (it != ClipMilliseconds.end())
        return it->second;
    int ms = 0;
    WavFacts facts;
    if (CheckWavFile(DataPath(name.c_str()), facts)) {
        const uint64_t frameBytes =
            uint64_t(facts.channels) * (facts.bits / 8);  // never 0 once checked
        ms = int(facts.dataBytes / frameBytes * 1000 / facts.rate);
    }
    ClipMilliseconds[name] = ms;
    return ms;
}

class Meter {
public:
    explicit Meter(Stats& s) : s_(s) {}

    // Passes each caption lay over a fight with each enemy, and where the agent was first.
    void PrintCaptionFights() const
    {
        for (const auto& [id, passes] : overByCaption_)
            std::fprintf(stderr, "caption %d over the agent: %d play passes\n", id, passes);
        for (const auto& [key, f] : captionFights_)
            std::fprintf(
                stderr,
                "caption %d over a fight with enemy %d: %d passes, from agent x %d (column %d)\n",
                key.first, key.second, f.first, f.second, f.second / 2);
    }

    // After every pass: the real state and the audio calls the pass made.
    // `watching`: the player has not begun to play yet (its first passes only look).
    void Observe(bool watching)
    {
        const Entity& a = gWorld.EntityTable[0];
        ++s_.passes;
        if (gSurvivors.LoadedLevel != loaded_) {
            loaded_ = gSurvivors.LoadedLevel;
            for (int i = 0; i < kEntities; ++i)
                hp_[i] = gWorld.EntityTable[i].hitPoints, alert_[i] = 0;
            rounds_ = gWorld.AmmoA + gWorld.AmmoB;
            freeRun_ = 0;
            for (int i = 0; i < kEntities; ++i)
                startColumn_[i] = gWorld.EntityTable[i].x / 2;
            if (gSurvivors.LoadedLevel != kNoLevel && !counted_)
                CountEnemies();
        }
        const bool play =
            gScene.CurrentScene == kSceneGameplay && gWorld.GameplaySubState == kGameplayPlay;
        if (play && !watching)
            ObservePacing();
        if (play) {
            ++s_.playPasses;
            if (gSound.CurrentMusic == 7)
                ++s_.music7;
            bool fight = false;
            int fighter = 0;
            for (int i = 1; i < kEntities; ++i) {
                const Entity& e = gWorld.EntityTable[i];
                if (!e.active)
                    continue;
                if (e.hitPoints > 0 && e.alertTimer >= 99 && alert_[i] <= 50)
                    ++s_.alerts;
                alert_[i] = e.hitPoints > 0 ? e.alertTimer : 0;
                if (e.hitPoints > 0 && e.alertTimer > 50 && OnScreen(e.x, gWorld.CameraX))
                    fight = true, fighter = i;
                if (hp_[i] > 0 && e.hitPoints <= 0)
                    ++s_.kills;
                // A special enemy hit while it looks away from the agent cannot answer the blow.
                if ((e.type & 1) && e.hitPoints < hp_[i] && hp_[i] > 0) {
                    ++s_.bossHits;
                    if ((e.facing == 0) != (a.x >= e.x))
                        ++s_.bossHitsFromBehind;
                }
                hp_[i] = e.hitPoints;
            }
            for (const Bullet& b : gWorld.BulletTable)
                if (b.age != 0 && b.owner != 0 && OnScreen(b.x, gWorld.CameraX))
                    fight = true, fighter = fighter ? fighter : b.owner;
            bool inFight = false;
            if (gScene.CaptionCountdown != 0 && CaptionRowsOverAgent()) {
                ++s_.captionOverAgent;
                ++overByCaption_[gScene.CaptionId];
                if (fight)
                    ++s_.captionInFight, inFight = true;
            }
            if (gScene.CaptionCountdown != 0 && CaptionInkOnAgent()) {
                ++s_.captionInkOnAgent;
                if (fight)
                    ++s_.captionInkInFight;
            }
            if (inFight) {
                auto& f = captionFights_[{gScene.CaptionId, fighter}];
                if (f.first == 0)
                    f.second = a.x;
                ++f.first;
            }
        }
        if (gScene.CurrentScene == kSceneGameplay && hp_[0] > 0 && a.hitPoints < hp_[0]) {
            ++s_.hits;
            if (Verbose) {
                // Who hit: the nearest live enemy, whose start column names him in the level
                // source.
                int by = 0;
                for (int i = 1; i < kEntities; ++i)
                    if (gWorld.EntityTable[i].active && gWorld.EntityTable[i].hitPoints > 0 &&
                        (by == 0 || std::abs(gWorld.EntityTable[i].x - a.x) <
                                        std::abs(gWorld.EntityTable[by].x - a.x)))
                        by = i;
                std::fprintf(stderr,
                             "level %d run %d: hit at x %d (column %d), nearest enemy %d (started "
                             "at column %d)\n",
                             s_.level, s_.run, a.x, a.x / 2, by, by ? startColumn_[by] : -1);
            }
            if (a.hitPoints <= 0)
                ++s_.deaths;
        }
        hp_[0] = a.hitPoints;
        s_.lastX = a.x;
        // Rounds spent: the counters going down between loads of the level.
        const int rounds = gWorld.AmmoA + gWorld.AmmoB;
        if (rounds < rounds_)
            s_.shotsFired += rounds_ - rounds;
        rounds_ = rounds;
        for (const TraceEventEntry& e : PassEvents()) {
            const std::string kind = e.first;
            if (kind != "effect" && kind != "speech")
                continue;
            // The sound started last on the channel is stopped by this one.
            if (sounding_ && sounding_->isEffect) {
                int heard = (s_.passes - sounding_->pass) * 40;
                if (heard < 80 && heard < sounding_->length) {
                    ++s_.effectsCut;
                    if (heard == 0)
                        ++s_.effectsUnheard;
                }
            }
            const std::string name =
                (kind == "effect" ? "data/s" : "data/e") + std::to_string(e.second) + ".wav";
            sound_ = {kind == "effect", s_.passes, ClipLength(name)};
            sounding_ = &sound_;
            if (kind == "effect") {
                ++s_.effects;
            }
        }
        ClearPassEvents();
    }

private:
    struct Sound {
        bool isEffect;
        int pass, length;
    };

    // The first enemy seen and the enemy-free stretches, over the play passes of every life.
    void ObservePacing()
    {
        const Entity& a = gWorld.EntityTable[0];
        int seen = 0;
        for (int i = 1; i < kEntities && !seen; ++i) {
            const Entity& e = gWorld.EntityTable[i];
            if (e.active && e.hitPoints > 0 && OnScreen(e.x, gWorld.CameraX))
                seen = i;
        }
        if (seen && s_.firstSeenX < 0)
            s_.firstSeenX = gWorld.EntityTable[seen].x, s_.firstSeenAgentX = a.x;
        if (seen || a.hitPoints <= 0) {
            freeRun_ = 0;
            return;
        }
        if (freeRun_++ == 0)
            freeFromX_ = a.x;
        if (freeRun_ > s_.longestFree)
            s_.longestFree = freeRun_, s_.freeFromX = freeFromX_, s_.freeToX = a.x;
    }

    void CountEnemies()
    {
        counted_ = true;
        const int start = gWorld.EntityTable[0].x;
        for (int i = 1; i < kEntities; ++i) {
            const Entity& e = gWorld.EntityTable[i];
            if (!e.active || e.hitPoints <= 0)
                continue;
            ++s_.enemies;
            if (e.type >= 0 && e.type < 20)
                ++s_.enemiesByType[e.type];
            const int ahead = std::max(0, e.x - start);
            if (s_.firstEnemyAhead < 0 || ahead < s_.firstEnemyAhead)
                s_.firstEnemyAhead = ahead;
        }
    }

    // Whether a letter of the caption (each in its 14 canvas columns of the 18 it advances,
    // rows 2 to 10 of its 16-row line) lies over the agent's figure: its body rows, and the
    // 20 canvas columns around its x that its suit and arms cover.
    static bool CaptionInkOnAgent()
    {
        const char* caption = CaptionFor(gScene.CaptionId);
        if (!caption)
            return false;
        const int top = (gScene.CaptionCountdown + 1) / 12 + 16;
        const Entity& a = gWorld.EntityTable[0];
        const int left = a.x - gWorld.CameraX - 10, right = a.x - gWorld.CameraX + 10;
        for (int k = 0; k < 3; ++k) {
            const int row = top + 16 * k;
            if (row + 10 < a.y - a.bodyHeight || row + 2 > a.y - 1)
                continue;
            for (int i = 0; i < 16; ++i) {
                const int x = 5 + 18 * i + 2;
                if (caption[16 * k + i] != ' ' && x < right && x + 14 > left)
                    return true;
            }
        }
        return false;
    }

    // The ink of the caption's lines (rows 2 to 12 of each 16-row line, drawn from row
    // CaptionCountdown / 12 + 16 this pass) against the rows of the agent's body; a blank
    // line has no ink.
    static bool CaptionRowsOverAgent()
    {
        const char* caption = CaptionFor(gScene.CaptionId);
        if (!caption)
            return false;
        // The caption was drawn with the countdown before this pass's decrease.
        const int top = (gScene.CaptionCountdown + 1) / 12 + 16;
        const Entity& a = gWorld.EntityTable[0];
        for (int k = 0; k < 3; ++k) {
            const char* line = caption + 16 * k;
            if (std::all_of(line, line + 16, [](char c) { return c == ' '; }))
                continue;
            if (top + 16 * k + 2 <= a.y - 1 && a.y - a.bodyHeight <= top + 16 * k + 12)
                return true;
        }
        return false;
    }

private:
    Stats& s_;
    std::map<std::pair<int, int>, std::pair<int, int>> captionFights_;
    std::map<int, int> overByCaption_;  // caption id: play passes it lay over the agent
    int loaded_ = -1, rounds_ = 0;
    bool counted_ = false;
    int freeRun_ = 0, freeFromX_ = 0;
    int startColumn_[kEntities] = {};
    int hp_[kEntities] = {};
    int alert_[kEntities] = {};
    Sound sound_{};
    Sound* sounding_ = nullptr;
};

// ---- The player ----

class Player {
public:
    explicit Player(int run) : misjudge_(static_cast<uint32_t>(run) * 2654435761u + 1u) {}

    uint32_t Decide(int pass, const SeenViews& seen)
    {
        why_ = "";
        whyText_[0] = 0;
        return Choose(pass, seen) & ~kHold;
    }

private:
    // Set on a choice that has been made even when it presses nothing this pass.
    static constexpr uint32_t kHold = 1u << 31;

    uint32_t Choose(int pass, const SeenViews& seen)
    {
        const std::vector<uint32_t>& masks = driver::Masks();  // the buttons of every pass so far
        const int at = std::max(0, pass - 1 - kReactionPasses);
        const View& v = seen.At(at);
        Remember(v);
        prev_ = driver::PreviousMask();
        pass_ = pass;
        if (v.scene != 16) {  // the pictures after a death: the level starts again
            stuckSince_ = pass;
            best_ = 0;
            return PressNow(pass, 12);
        }
        if (v.subState == 2) {
            stuckSince_ = pass;
            // A prompt is read, then closed with one press; the speech is heard out.
            if (v.phase == 1)
                return 0;
            const int prompt = v.phase * 100000 + at - v.promptAge;
            if (prompt != prompt_)
                prompt_ = prompt, promptPress_ = pass + 8;
            return pass == promptPress_ || pass == promptPress_ + 1 ? driver::kSkipB : 0;
        }
        if (v.subState != 0 || v.agent.hitPoints <= 0)
            stuckSince_ = pass;  // time away from play
        if (v.subState == 1 || v.agent.hitPoints <= 0)
            return prev_ & (kLeftB | kRightB);

        // Carry the seen agent forward through the presses made since.
        Body now = BodyOf(v, at > 0 && at - 1 < int(masks.size()) ? masks[at - 1] : 0);
        for (int k = at; k < pass && k < int(masks.size()); ++k)
            Step(now, masks[k]);
        now_ = now;
        view_ = &v;
        const View* before = at >= 1 ? &seen.At(at - 1) : &v;

        if (planStep_ < plan_.size())
            return Why("plan", plan_[planStep_++]);  // a plan under way plays out
        if (Progressed(v))
            stuckSince_ = pass;

        if (uint32_t m = Dodge(v))
            return Why("dodge", m);
        if (uint32_t m = Fight(v, *before))
            return Why("fight", m);
        if (uint32_t m = Collect(v, pass))
            return Why("collect", m);
        return Walk(pass);
    }

    uint32_t PressNow(int pass, int every) { return pass % every == 0 ? kJumpB : 0; }

    bool Progressed(const View& v)
    {
        if (v.agent.x > best_ + 8) {
            best_ = v.agent.x;
            return true;
        }
        return false;
    }

    bool Armed(const View& v) const { return v.ammoA + v.ammoB > 0 && v.stance != 1; }

    uint32_t Face(int dx) const
    {
        int want = dx >= 0 ? 0 : 1;
        if (view_->agent.facing == want)
            return 0;
        return want ? kLeftB : kRightB;
    }

    // Rapid fire is held; single shots are tapped about five times a second.
    uint32_t Shoot(const View& v)
    {
        if (v.stance == 3)
            return kHold | kFireB;
        if (pass_ - lastTap_ < 5 || (prev_ & kFireB))
            return kHold;
        lastTap_ = pass_;
        return kHold | kFireB;
    }

    // A bullet seen coming at the agent's height: jump it when it will arrive while the jump
    // is high enough (from the second pass of the jump to about the fourteenth).
    uint32_t Dodge(const View& v)
    {
        if (!OnGround(now_) || now_.crawling)
            return 0;
        const double speed = 2.0 * v.agent.velX / kPixel;  // canvas pixels a pass, as seen
        for (const SeenBullet& b : v.bullets) {
            if (!b.enemy || std::abs(b.y - (v.agent.y - 5)) > 8)
                continue;
            const int sign = b.direction ? -1 : 1;
            const double closing = 8 - sign * speed;
            if (closing <= 0.5)
                continue;
            const double gap = (v.agent.x - b.x) * sign - closing * kReactionPasses;
            const double arrives = gap / closing;  // passes from now
            if (gap > -4 && arrives >= 1.5 && arrives <= 13)
                return kHold | (prev_ & (kLeftB | kRightB)) | driver::Tap(kJumpB);
        }
        return 0;
    }

    // The nearest live enemy at about the agent's height, and what to do about it.
    uint32_t Fight(const View& v, const View& before)
    {
        const SeenActor* target = nullptr;
        for (const SeenActor& e : v.enemies) {
            if (!e.alive)
                continue;
            int dx = e.x - v.agent.x, dy = e.y - v.agent.y;
            if (dy < -20 || dy > 14 || std::abs(dx) > 170)
                continue;
            if (!target || std::abs(dx) < std::abs(target->x - v.agent.x))
                target = &e;
        }
        if (!target)
            return 0;
        const SeenActor& e = *target;
        int dx = e.x - v.agent.x, dy = e.y - v.agent.y;
        int distance = std::abs(dx);
        const bool striking = e.offset >= 8 && e.offset <= 11 && !ShootsByType[e.type];
        if (Verbose)
            std::snprintf(whyText_, sizeof whyText_,
                          "target %d type %d dx %d dy %d offset %d own strike %d", e.index, e.type,
                          dx, dy, e.offset, now_.attack);
        // A blow on its way: step out of reach, unless a shot can stop it first.
        const bool canShoot = Armed(v) && dy >= -10 && dy <= 3 && distance >= 10;
        const int away = dx > 0 ? -1 : 1;
        bool roomToStepBack = Free(now_.fx + away * 8 * kPixel, now_.fy, now_.height);
        // Not back into the arms of another.
        for (const SeenActor& o : v.enemies)
            if (o.alive && o.index != e.index && (o.x - v.agent.x) * away > 0 &&
                std::abs(o.x - v.agent.x) < 60 && std::abs(o.y - v.agent.y) <= 14)
                roomToStepBack = false;
        if (striking && distance <= 34 && now_.attack == 0 && !canShoot && roomToStepBack)
            return away < 0 ? kLeftB : kRightB;

        if (Armed(v)) {
            if (dy >= -10 && dy <= 3 && distance >= 10 && distance <= 160) {
                if (uint32_t turn = Face(dx))
                    return turn;
                return Shoot(v);
            }
            // Too close for a shot (it starts past a body this near): step back from it.
            if (distance < 10 && std::abs(dy) <= 14 && SpeedsByType[e.type].chaseSpeed > 0)
                return dx >= 0 ? kLeftB : kRightB;
            return 0;
        }
        if (std::abs(dy) > 13)
            return 0;
        // A crawler can neither strike nor shoot: it stands up to fight one close by.
        if (v.stance == 1)
            return distance < 70 && Free(now_.fx, now_.fy - 6 * kPixel, 8) ? kUpB : 0;
        // Unarmed: strike so that the blow lands while it is in reach.
        if (SpeedsByType[e.type].chaseSpeed < 0)
            return 0;  // runs away: not worth chasing
        if (now_.attack > 0)
            return kHold;  // a blow under way
        // Where it is now: carried on at its seen speed; and where the agent is, as it knows.
        int speed = 0;
        for (const SeenActor& old : before.enemies)
            if (old.index == e.index)
                speed = e.x - old.x;
        const int side = e.x + speed * kReactionPasses >= now_.fx / kPixel ? 1 : -1;
        // A person judges the gap to within a few pixels, and the error changes every second.
        const int nowDistance =
            std::max(0, std::abs(e.x + speed * kReactionPasses - now_.fx / kPixel) + Misjudge());
        const int closing = std::max(0, -side * speed);  // pixels a pass it comes closer by itself
        if (Verbose) {
            const size_t used = std::strlen(whyText_);
            std::snprintf(whyText_ + used, sizeof whyText_ - used, " now %d closing %d self %d",
                          nowDistance, closing, now_.fx / kPixel);
        }
        if (ShootsByType[e.type]) {
            // A shooter is fought from close by: walk up to it and strike.
            if (nowDistance <= 27)
                return kHold | driver::Tap(kFireB);
            return 0;
        }
        // A fighter strikes once within 24 pixels and its blow lands 16 passes later. The
        // agent's blow, pressed now, lands 16 passes later too, so it wins only when the
        // fighter is still coming and starts its own strike a pass after: hit and run.
        const bool tooClose = nowDistance < 26 + 3 * closing;
        if (tooClose && (closing > 0 || striking || nowDistance < 24)) {
            if (roomToStepBack)
                return side > 0 ? kLeftB : kRightB;
            // No room behind: up and over it, out of its reach (13 rows).
            if (OnGround(now_))
                return kHold | (side > 0 ? kRightB : kLeftB) | driver::Tap(kJumpB);
            return kHold | driver::Tap(kFireB);
        }
        // One that looks the agent's way and stands still would strike first as the agent walks
        // in: it is awaited from beyond its reach. One that looks away is walked up to.
        const bool looksAtAgent = (e.facing == 1) == (side > 0);
        if (closing == 0 && looksAtAgent && nowDistance < 100)
            return kHold;
        if (nowDistance <= 27 + 14 * closing)
            return kHold | driver::Tap(kFireB);
        if (closing > 0)
            return kHold;
        return 0;
    }

    // Up to 8 canvas pixels (4 columns) either way, a new figure every 25 passes.
    int Misjudge()
    {
        if (pass_ / 25 != misjudgedAt_) {
            misjudgedAt_ = pass_ / 25;
            misjudge_ = misjudge_ * 1664525u + 1013904223u;
            misjudgement_ = static_cast<int>((misjudge_ >> 16) % 17) - 8;
        }
        return misjudgement_;
    }

    // Rounds in sight that a short walk or a jump reaches; one not reached in four seconds
    // is given up.
    uint32_t Collect(const View& v, int pass)
    {
        for (const SeenPickup& p : v.pickups) {
            int dx = p.x - v.agent.x, dy = p.y - v.agent.y;
            const int key = p.x * 128 + p.y;
            if (given_up_.count(key))
                continue;
            if (!chasing_.count(key))
                chasing_[key] = pass;
            if (pass - chasing_[key] > 100) {
                given_up_.insert(key);
                continue;
            }
            if (std::abs(dx) > 150 || dy < -45 || dy > 13)
                continue;
            if (dx < 0 && Armed(v))
                continue;  // behind and already armed: leave it
            if (dy >= -13) {
                if (dx < -10)
                    return kLeftB;
                continue;  // ahead on the way: walking collects it
            }
            // Above: jump for it from below.
            if (std::abs(dx) <= 12 && OnGround(now_))
                return Start(JumpPlan(0, 20, 0, -1));
            if (std::abs(dx) <= 60)
                return dx > 0 ? kRightB : kLeftB;
        }
        return 0;
    }

    uint32_t Start(const Plan& p)
    {
        plan_ = p;
        planStep_ = 1;
        return kHold | (p.empty() ? 0 : p[0]);
    }

    // The best of a walk, a jump now and a double jump, tried in the head; 0 when walking on
    // does as well.
    uint32_t ChooseJump(uint32_t direction, int passes, int minimumGain)
    {
        const int sign = direction == kLeftB ? -1 : 1;
        const int x0 = now_.fx / kPixel;
        Plan best;
        int bestScore = 0;
        for (int second = -1; second <= 14; ++second) {
            if (second == 0 || second == 1)
                continue;
            Plan p = JumpPlan(direction, passes, 0, second);
            Outcome o = TryPlan(now_, p);
            int score = sign * (o.x - x0) - 8 * std::max(0, o.drop - 4) - (second > 0 ? 2 : 0);
            if (score > bestScore)
                bestScore = score, best = p;
        }
        Outcome walk = TryPlan(now_, Plan(passes, direction));
        int walkScore = sign * (walk.x - x0) - 8 * std::max(0, walk.drop - 4);
        if (Verbose && (best.empty() || bestScore < minimumGain || bestScore <= walkScore))
            std::fprintf(stderr, "no jump from x %d: best %d, walk %d\n", x0, bestScore, walkScore);
        if (best.empty() || bestScore < minimumGain || bestScore <= walkScore)
            return 0;
        if (Verbose)
            std::fprintf(stderr, "jump from x %d: gain %d (walk %d)\n", x0, bestScore, walkScore);
        best.resize(16);  // the jump and the second press; then the eyes take over again
        return Start(best);
    }

    // Stuck: thinks over a way round on the map it has seen: back off, then run and jump or
    // crawl. Takes the first part of the best one; 0 when nothing gets past.
    uint32_t FindWayRound(int pass)
    {
        // Thinking takes a while: once in a few seconds at most.
        if (pass - thoughtAt_ < 60)
            return 0;
        thoughtAt_ = pass;
        const int x0 = now_.fx / kPixel;
        Plan best;
        int bestScore = std::max(x0, best_) + 12;
        for (int back = 0; back <= 48; back += 6) {
            for (int jump = -1; jump <= 24; jump += 3) {
                for (int second = -1; second <= 12; second += (second < 2 ? 3 : 1)) {
                    if (jump < 0 && second >= 0)
                        continue;
                    Plan p(back, kLeftB);
                    Plan run =
                        JumpPlan(kRightB, 70, jump, jump >= 0 && second > 0 ? jump + second : -1);
                    p.insert(p.end(), run.begin(), run.end());
                    Outcome o = TryPlan(now_, p);
                    int score = o.x - 2 * std::max(0, o.drop - 8);
                    if (score > bestScore)
                        bestScore = score, best = p;
                }
            }
            Plan crawl(back, kLeftB);
            crawl.push_back(kDownB);
            crawl.insert(crawl.end(), 60, kRightB);
            Outcome o = TryPlan(now_, crawl);
            if (o.x > bestScore)
                bestScore = o.x, best = crawl;
        }
        if (best.empty())
            return 0;
        if (Verbose)
            std::fprintf(stderr, "pass %d: way round from x %d: %zu passes to x %d\n", pass, x0,
                         best.size(), bestScore);
        best.resize(best.size() - 30);
        return Start(best);
    }

    uint32_t Why(const char* why, uint32_t mask)
    {
        why_ = why;
        return mask;
    }

    uint32_t Walk(int pass)
    {
        const Body& b = now_;
        uint32_t dir = kRightB;
        if (backOff_ > 0) {
            --backOff_;
            return Why("step back", kLeftB);
        }
        // At the right end and the level goes on: someone must still be beaten. Go back and
        // look for him, for ten seconds at a time.
        if (view_->agent.x > 3940) {
            if (atEndSince_ < 0)
                atEndSince_ = pass;
            if (pass - atEndSince_ > 75)
                searchUntil_ = pass + 250, atEndSince_ = -1;
        } else {
            atEndSince_ = -1;
        }
        if (pass < searchUntil_) {
            if (!view_->enemies.empty() && std::any_of(view_->enemies.begin(), view_->enemies.end(),
                                                       [](const SeenActor& e) { return e.alive; }))
                searchUntil_ = 0;
            else
                return Why("search", kLeftB);
        }
        if (pass - stuckSince_ > 150) {
            // No headway for six seconds: think of a way round, else step back and try again.
            stuckSince_ = pass;
            if (uint32_t m = FindWayRound(pass))
                return Why("way round", m);
            backOff_ = 8 + 6 * (++tries_ % 4);
            return Why("step back", kLeftB);
        }
        if (b.crawling) {
            if (Free(b.fx, b.fy - 6 * kPixel, 8))
                return Why("stand up", kUpB);
            return Why("crawl on", dir);
        }
        const int32_t ahead = b.fx + 6 * kPixel;
        if (!Free(ahead, b.fy, b.height)) {
            for (int up = 0; up <= 2; ++up)
                if (Free(ahead, b.fy - up * kPixel, 8) && OnGround(b) && !EnemyNear(70))
                    return Why("crawl", kDownB);
            if (Free(ahead, b.fy - 2 * kPixel, b.height))
                return Why("step up", dir);  // a step: walk up it
            if (Armed(*view_) && WallAheadIsBreakable(b)) {
                if (uint32_t turn = Face(1))
                    return Why("face wall", turn);
                // Shots that do nothing: after a few, step back and try from there.
                if (view_->ammoA + view_->ammoB < wallAmmo_ - 3) {
                    wallAmmo_ = 0;
                    Plan p = {kLeftB, kLeftB, kLeftB, kLeftB, kRightB, 0};
                    for (int k = 0; k < 6; ++k)
                        p.push_back(view_->stance == 3 || k % 2 == 0 ? kFireB : 0);
                    return Why("back off and shoot", Start(p));
                }
                if (wallAmmo_ == 0)
                    wallAmmo_ = view_->ammoA + view_->ammoB;
                return Why("shoot wall", Shoot(*view_));
            }
            wallAmmo_ = 0;
            if (OnGround(b)) {
                if (uint32_t m = ChooseJump(dir, 40, 20))
                    return Why("jump wall", m);
                if (uint32_t m = FindWayRound(pass))
                    return Why("way round", m);
            }
            return Why("blocked", dir);
        }
        // An edge just ahead: jump it if a jump gets further than the walk does.
        bool edge = false;
        for (int d = 2; d <= 20 && !edge; d += 2)
            if (Free(b.fx + d * kPixel, b.fy + 4 * kPixel, b.height))
                edge = true;
        if (edge && OnGround(b))
            if (uint32_t m = ChooseJump(dir, 45, 8))
                return Why("jump gap", m);
        // A wall a little further: come at it with a jump already under way.
        return Why("walk", dir);
    }

    // A live enemy in view within `pixels` at about the agent's height.
    bool EnemyNear(int pixels) const
    {
        for (const SeenActor& e : view_->enemies)
            if (e.alive && std::abs(e.x - view_->agent.x) < pixels &&
                std::abs(e.y - view_->agent.y) <= 14)
                return true;
        return false;
    }

    bool WallAheadIsBreakable(const Body& b) const
    {
        int c = (b.fx >> 16) / 2 + 2, r = b.fy >> 16;
        for (int col = c; col <= c + 4; ++col)
            for (int row = r - b.height; row < r; ++row)
                if (Known[row * kMapWidth + col] == 12)
                    return true;
        return false;
    }

    Body now_{};
    const View* view_ = nullptr;

public:
    const char* why_ = "";
    char whyText_[160] = "";

private:
    uint32_t prev_ = 0;
    Plan plan_;
    size_t planStep_ = 0;
    int prompt_ = -1, promptPress_ = -1;  // the prompt in view and when it gets its press
    int wallAmmo_ = 0;                    // rounds in hand when the shooting at a wall began
    int atEndSince_ = -1, searchUntil_ = 0;
    int best_ = 0, stuckSince_ = 0, thoughtAt_ = -1000, backOff_ = 0, tries_ = 0;
    int pass_ = 0, lastTap_ = -100;
    uint32_t misjudge_;
    int misjudgedAt_ = -1, misjudgement_ = 0;
    std::map<int, int> chasing_;  // pickup (x * 128 + y): the pass it was first gone for
    std::set<int> given_up_;
};

// ---- Running a level ----

struct BotOptions {
    std::string data, scriptOut, shots;
    int shotEvery = 0, traceFrom = -1, traceTo = -1;
    int runs = 32, jobs = 6, onlyRun = -1;
    bool perRun = false;
    bool verbose = false;
};

// Run r of a level: the player first watches the screen for 5 r passes, so each run meets
// the enemies' random moves at other moments.
Stats PlayLevel(int level, int run, const BotOptions& o, const char* argv0)
{
    Stats s;
    s.level = level;
    s.run = run;
    const int watch = 5 * run;
    const std::string warp = std::to_string(level);
    if (!driver::StartGame({"--headless", "--warp", warp.c_str(), "--data", o.data.c_str()}, argv0))
        std::_Exit(2);
    CollectTraceEvents(true);
    Verbose = o.verbose;
    Meter meter(s);
    Player player(run);
    SeenViews seen;
    int lastHits = 0;
    while (s.passes < kPassLimit) {
        const int pass = s.passes;
        const uint32_t mask = pass <= watch ? 0 : player.Decide(pass, seen);
        driver::Pass(mask);
        meter.Observe(pass <= watch);
        seen.Record(pass, Look());
        if (!o.shots.empty() && gScene.CurrentScene == kSceneGameplay &&
            ((o.shotEvery > 0 && pass % o.shotEvery == 0) || s.hits != lastHits)) {
            char name[64];
            std::snprintf(name, sizeof name, "/level%d_%05d%s.png", level, pass,
                          s.hits != lastHits ? "_hit" : "");
            int error = 0;
            if (!WriteScreenshot(o.shots + name, &error)) {
                std::fprintf(stderr, "covert-levelbot: cannot write '%s': %s\n",
                             (o.shots + name).c_str(), std::strerror(error));
                s.outputFailed = true;
            }
        }
        lastHits = s.hits;
        if (o.verbose && (pass % 25 == 0 || (pass >= o.traceFrom && pass <= o.traceTo)) &&
            gScene.CurrentScene == kSceneGameplay) {
            const Entity& a = gWorld.EntityTable[0];
            std::string bullets;
            for (const Bullet& b : gWorld.BulletTable)
                if (b.age != 0 && b.owner != 0)
                    bullets += " b" + std::to_string(b.owner) + "@" + std::to_string(b.x) + "," +
                               std::to_string(b.y);
            std::fprintf(
                stderr, "level %d pass %d: x %d y %d hp %d ammo %d/%d stance %d mask %s %s %s%s\n",
                level, pass, a.x, a.y, a.hitPoints, gWorld.AmmoA, gWorld.AmmoB, gWorld.PlayerStance,
                ButtonList(mask).c_str(), player.why_, player.whyText_, bullets.c_str());
        }
        if (gScene.CurrentScene == kSceneLevelComplete) {
            s.completed = true;
            s.roundsAtWin = gWorld.AmmoA + gWorld.AmmoB;
            break;
        }
        if (s.deaths >= kLives)
            break;
    }
    s.hitPointsLeft = gWorld.EntityTable[0].hitPoints;
    if (o.verbose)
        meter.PrintCaptionFights();
    if (!o.scriptOut.empty()) {
        char header[160];
        std::snprintf(
            header, sizeof header,
            "# The human-like player (covert-levelbot), run %d, on level %d from --warp %d: %s.\n",
            run, level, level, s.completed ? "completed" : "not completed");
        const std::string path =
            o.scriptOut + "/level" + std::to_string(level) + "_run" + std::to_string(run) + ".txt";
        errno = 0;
        if (!driver::WriteScript(path, header)) {
            std::fprintf(stderr, "covert-levelbot: cannot write '%s': %s\n", path.c_str(),
                         errno ? std::strerror(errno) : "write failed");
            s.outputFailed = true;
        }
    }
    return s;
}

// "-" for a figure that was never taken (-1).
std::string Figure(int value)
{
    return value >= 0 ? std::to_string(value) : "-";
}

// --per-run: one line a run, every figure the level lines sum up.
void PrintRuns(const std::vector<Stats>& all)
{
    std::printf(
        "level run  done  reached  deaths  hits  hp left  kills  shots  alerts  passes   play  "
        "caption rows over agent (in a fight)  caption ink on agent (in a fight)  music 7  "
        "effects cut <80ms (never heard)  first enemy seen x (agent x)  longest enemy-free (agent "
        "x)  "
        "rounds at the win  special hits from behind\n");
    for (const Stats& s : all) {
        std::printf(
            "%5d %3d  %4s  %7d  %6d  %4d  %7d  %5d  %5d  %6d  %6d  %5d  %29d (%4d)  %27d (%4d)  "
            "%6.0f%%  "
            "%4d of %4d (%d)  %20s (%5s)  %15d (%d-%d)  %17s  %10d of %d\n",
            s.level, s.run, s.completed ? "yes" : "NO", s.lastX, s.deaths, s.hits, s.hitPointsLeft,
            s.kills, s.shotsFired, s.alerts, s.passes, s.playPasses, s.captionOverAgent,
            s.captionInFight, s.captionInkOnAgent, s.captionInkInFight,
            s.playPasses ? 100.0 * s.music7 / s.playPasses : 0.0, s.effectsCut, s.effects,
            s.effectsUnheard, Figure(s.firstSeenX).c_str(), Figure(s.firstSeenAgentX).c_str(),
            s.longestFree, s.freeFromX, s.freeToX, Figure(s.roundsAtWin).c_str(),
            s.bossHitsFromBehind, s.bossHits);
    }
}

// One line per level over its `runs` runs: sums, and means per run where it says so.
void PrintLevels(const std::vector<Stats>& all, int runs)
{
    std::printf(
        "level  completed  deaths  hits per run (min-max)  alerts/run  play passes/run  "
        "caption rows over agent/run  of it in a fight/run  caption ink on agent/run  of it in a "
        "fight/run  "
        "music 7  effects cut <80ms (never heard)\n");
    for (int level = 0; level <= 6; ++level) {
        int n = 0, done = 0, deaths = 0, hits = 0, lo = 1 << 30, hi = 0, alerts = 0, play = 0,
            caption = 0, fight = 0;
        int ink = 0, inkFight = 0, music = 0, effects = 0, cut = 0, unheard = 0;
        for (const Stats& s : all) {
            if (s.level != level)
                continue;
            ++n;
            done += s.completed;
            deaths += s.deaths;
            hits += s.hits;
            lo = std::min(lo, s.hits);
            hi = std::max(hi, s.hits);
            alerts += s.alerts;
            play += s.playPasses;
            caption += s.captionOverAgent;
            fight += s.captionInFight;
            ink += s.captionInkOnAgent;
            inkFight += s.captionInkInFight;
            music += s.music7;
            effects += s.effects;
            cut += s.effectsCut;
            unheard += s.effectsUnheard;
        }
        if (n == 0)
            continue;
        const double share = play ? 100.0 / play : 0.0;
        std::printf(
            "%5d  %6d/%-2d  %6d  %11.1f (%d-%d)  %10.1f  %15d  %21d (%2.0f%%)  %20.1f  %19d "
            "(%2.0f%%)  %20.1f  "
            "%6.0f%%  %5d of %5d (%d)\n",
            level, done, n, deaths, double(hits) / n, lo, hi, double(alerts) / n, play / n,
            caption / n, share * caption, double(fight) / n, ink / n, share * ink,
            double(inkFight) / n, share * music, cut, effects, unheard);
    }
    std::printf(
        "(%d runs a level; sums over the runs except where it says per run; a fight: an alerted "
        "enemy or "
        "an enemy bullet on screen)\n",
        runs);
}

// The pacing per level: what the level holds (live enemies by type and per 320 px, how far
// ahead of the start the first stands), where a live enemy first came into view, the
// longest enemy-free stretch (median and longest over the runs), the rounds in hand at a
// win and the hits on special enemies that landed while they looked away.
void PrintPacing(const std::vector<Stats>& all)
{
    std::printf(
        "\nlevel  live enemies (by type)  per 320 px  first enemy ahead of the start  "
        "first enemy seen at x (agent x up to)  longest enemy-free passes: median of runs (agent "
        "x); longest  "
        "rounds at the win: mean (max)  special hits from behind\n");
    for (int level = 0; level <= 6; ++level) {
        std::vector<const Stats*> played;
        for (const Stats& s : all)
            if (s.level == level)
                played.push_back(&s);
        if (played.empty())
            continue;
        const Stats& first = *played.front();  // what the level holds is the same in every run
        std::string types;
        for (int t = 0; t < 20; ++t)
            if (first.enemiesByType[t])
                types += (types.empty() ? "" : ", ") + std::to_string(first.enemiesByType[t]) +
                         " of type " + std::to_string(t);
        int won = 0, rounds = 0, roundsMax = 0, seenMin = 1 << 30, seenMax = -1, agentMax = -1,
            bossHits = 0, behind = 0;
        for (const Stats* s : played) {
            if (s->roundsAtWin >= 0)
                ++won, rounds += s->roundsAtWin, roundsMax = std::max(roundsMax, s->roundsAtWin);
            if (s->firstSeenX >= 0) {
                seenMin = std::min(seenMin, s->firstSeenX);
                seenMax = std::max(seenMax, s->firstSeenX);
                agentMax = std::max(agentMax, s->firstSeenAgentX);
            }
            bossHits += s->bossHits;
            behind += s->bossHitsFromBehind;
        }
        std::stable_sort(played.begin(), played.end(), [](const Stats* a, const Stats* b) {
            return a->longestFree < b->longestFree;
        });
        const Stats& median = *played[played.size() / 2];
        const Stats& longest = *played.back();
        char ahead[32] = "-", seen[64] = "none", atWin[48] = "-";
        if (first.firstEnemyAhead >= 0)
            std::snprintf(ahead, sizeof ahead, "%d px", first.firstEnemyAhead);
        if (seenMax >= 0)
            std::snprintf(seen, sizeof seen, "%d-%d (%d)", seenMin, seenMax, agentMax);
        if (won)
            std::snprintf(atWin, sizeof atWin, "%.1f (%d)", double(rounds) / won, roundsMax);
        std::printf("%5d  %2d (%s)  %.2f  %s  %s  %d (%d-%d); %d (%d-%d)  %s  %d of %d\n", level,
                    first.enemies, types.empty() ? "none" : types.c_str(),
                    first.enemies * 320.0 / (kMapWidth * 2), ahead, seen, median.longestFree,
                    median.freeFromX, median.freeToX, longest.longestFree, longest.freeFromX,
                    longest.freeToX, atWin, behind, bossHits);
    }
}

const char kTool[] = "covert-levelbot";
constexpr int kMaxRuns = 1000;
const char kUsage[] =
    "usage: covert-levelbot --data DIR [--level N ...] [--runs R | --run R] [--per-run] [--jobs "
    "J]\n"
    "                       [--script-out DIR] [--shots DIR] [--shot-every F] [--verbose] "
    "[--trace-passes A-B]\n";

}  // namespace

int main(int argc, char** argv)
{
    BotOptions o;
    std::vector<int> levels;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "covert-levelbot: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        using tool_input::NumberOption;
        if (a == "--data")
            o.data = next();
        else if (a == "--level")
            levels.push_back(NumberOption(kTool, a, next(), 0, 6));
        else if (a == "--script-out")
            o.scriptOut = next();
        else if (a == "--shots")
            o.shots = next();
        else if (a == "--shot-every")
            o.shotEvery = NumberOption(kTool, a, next(), 1, kPassLimit);
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--runs")
            o.runs = NumberOption(kTool, a, next(), 1, kMaxRuns);
        else if (a == "--run")
            o.onlyRun = NumberOption(kTool, a, next(), 0, kMaxRuns - 1),
            o.runs = std::max(o.runs, o.onlyRun + 1);
        else if (a == "--jobs")
            o.jobs = NumberOption(kTool, a, next(), 1, 64);
        else if (a == "--per-run")
            o.perRun = true;
        else if (a == "--trace-passes") {
            o.verbose = true;
            const std::string range = next();
            const size_t dash = range.find('-');
            long long from = 0, to = 0;
            if (dash == std::string::npos ||
                !tool_input::ParseWhole(range.substr(0, dash), 0, kPassLimit, from) ||
                !tool_input::ParseWhole(range.substr(dash + 1), from, kPassLimit, to)) {
                std::fprintf(stderr,
                             "covert-levelbot: option '--trace-passes' takes A-B, passes 0 to %d "
                             "with A <= B, not '%s'\n",
                             kPassLimit, range.c_str());
                return 2;
            }
            o.traceFrom = static_cast<int>(from);
            o.traceTo = static_cast<int>(to);
        } else if (a == "--help") {
            std::printf("%s", kUsage);
            return 0;
        } else {
            std::fprintf(stderr, "covert-levelbot: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.data.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    // The folders the runs write into must be there before the first run, not found
    // missing after the last.
    for (const auto& folder :
         {std::make_pair("--script-out", o.scriptOut), std::make_pair("--shots", o.shots)}) {
        if (folder.second.empty())
            continue;
        struct stat st;
        std::string why;
        if (stat(folder.second.c_str(), &st) != 0)
            why = std::strerror(errno);
        else if (!S_ISDIR(st.st_mode))
            why = "not a directory";
        else if (access(folder.second.c_str(), W_OK | X_OK) != 0)
            why = std::strerror(errno);
        if (!why.empty()) {
            std::fprintf(stderr, "covert-levelbot: option '%s': cannot write into '%s': %s\n",
                         folder.first, folder.second.c_str(), why.c_str());
            return 2;
        }
    }
    if (levels.empty())
        levels = {0, 1, 2, 3, 4, 5, 6};
    // Each run of each level in a child of its own, from a fresh start-up, a few at a time.
    std::vector<std::pair<int, int>> jobs;
    for (int level : levels) {
        for (int run = 0; run < o.runs; ++run)
            if (o.onlyRun < 0 || run == o.onlyRun)
                jobs.push_back({level, run});
    }
    std::vector<Stats> all(jobs.size());
    std::map<pid_t, std::pair<size_t, int>> running;  // child: job, pipe
    size_t next = 0;
    bool allDone = true, outputFailed = false;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < o.jobs) {
            int fd[2];
            if (pipe(fd) != 0)
                return 2;
            pid_t pid = fork();
            if (pid == 0) {
                close(fd[0]);
                Stats s = PlayLevel(jobs[next].first, jobs[next].second, o, argv[0]);
                ssize_t w = write(fd[1], &s, sizeof s);
                (void)w;
                std::_Exit(0);
            }
            close(fd[1]);
            running[pid] = {next++, fd[0]};
        }
        int status;
        pid_t pid = wait(&status);
        auto it = running.find(pid);
        if (it == running.end())
            continue;
        Stats s;
        if (read(it->second.second, &s, sizeof s) != static_cast<ssize_t>(sizeof s))
            return 1;
        close(it->second.second);
        all[it->second.first] = s;
        allDone = allDone && s.completed;
        outputFailed = outputFailed || s.outputFailed;
        running.erase(it);
    }
    if (o.perRun)
        PrintRuns(all);
    PrintLevels(all, o.onlyRun >= 0 ? 1 : o.runs);  // the runs played of each level
    PrintPacing(all);
    return allDone && !outputFailed ? 0 : 1;
}
