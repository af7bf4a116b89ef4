// levelplay.cpp -- finds a button script that finishes a level, by playing the real engine.
//
// Usage: covert-levelplay --level N --data DIR --out SCRIPT [--max-frames F] [--step S]
//                         [--horizon H] [--controller-only] [--verbose]
//        covert-levelplay --whole-game --data DIR --out SCRIPT [...]
//
// The game runs in this process exactly as `covert --headless --warp N --data DIR` runs it,
// with the buttons of each pass chosen here. Every S passes the search tries a handful of
// short button patterns (walk, jump, double jump, crawl, stand, turn and fire, ...): each is
// tried in a forked copy of the game, which then plays on for H passes with a simple
// controller, and is scored by how far right the agent got, the damage dealt and the hit
// points kept. The best pattern is played for real and the search moves on. Message
// reading is passed by holding B, so a script does not depend on the length of the speech
// clips. The result is a button script for `covert --input` that replays the same game.
// --controller-only plays with the controller alone, no search: a rough measure of how
// forgiving a level is to plain play.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "game/world.h"
#include "program/harness.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/canvas.h"
#include "services/input.h"
#include "services/present.h"
#include "services/state.h"

namespace {

constexpr uint32_t kBit(int button) { return 1u << button; }
constexpr uint32_t kRightB = kBit(kRight), kLeftB = kBit(kLeft), kUpB = kBit(kUp), kDownB = kBit(kDown);
constexpr uint32_t kJumpB = kBit(kA), kFireB = kBit(kX), kSkipB = kBit(kB);
constexpr int kPixel = 65536;

const char* const kButtonNames[kHandheldButtons] = {"UP",    "UPLEFT", "LEFT", "DOWNLEFT", "DOWN",  "DOWNRIGHT",
                                                     "RIGHT", "UPRIGHT", "START", "SELECT", "L",     "R",
                                                     "A",     "B",      "X",    "Y",        "VOLUP", "VOLDOWN"};

uint32_t CurrentMask = 0;

// The headless device, except that the buttons are the ones this search presses.
class SearchDevice final : public Device {
 public:
  explicit SearchDevice(Device* inner) : inner_(inner) {}
  int Init() override { return inner_->Init(); }
  std::string ErrorText() override { return inner_->ErrorText(); }
  int OpenAudio(int f, uint16_t fmt, int c, int s) override { return inner_->OpenAudio(f, fmt, c, s); }
  void ShowCursor(int t) override { inner_->ShowCursor(t); }
  bool SetVideoMode(int w, int h, int b) override { return inner_->SetVideoMode(w, h, b); }
  int NumJoysticks() override { return 0; }
  bool OpenJoystick() override { return false; }
  void JoystickUpdate() override {}
  bool Button(int n) override { return (CurrentMask >> n) & 1u; }
  bool QuitRequested() override { return false; }
  void Present(const uint16_t* p) override { inner_->Present(p); }
  uint32_t Ticks() override { return inner_->Ticks(); }
  void Delay(uint32_t ms) override { inner_->Delay(ms); }
  int LoadSample(const std::string& path) override { return inner_->LoadSample(path); }
  void FreeSample(int s) override { inner_->FreeSample(s); }
  void SetPanning(int c, int l, int r) override { inner_->SetPanning(c, l, r); }
  bool PlayChannel(int c, int s) override { return inner_->PlayChannel(c, s); }
  bool Playing(int c) override { return inner_->Playing(c); }
  void ChannelVolume(int c, int v) override { inner_->ChannelVolume(c, v); }
  int LoadMusic(const std::string& path) override { return inner_->LoadMusic(path); }
  void PlayMusic(int m) override { inner_->PlayMusic(m); }
  void PauseMusic() override { inner_->PauseMusic(); }
  void FreeMusic(int m) override { inner_->FreeMusic(m); }
  void MusicVolume(int v) override { inner_->MusicVolume(v); }
  void CloseAudio() override { inner_->CloseAudio(); }
  void Quit() override { inner_->Quit(); }

 private:
  Device* inner_;
};

std::vector<uint32_t> Masks;  // the buttons of every pass so far
uint32_t PreviousMask = 0;

// One main-loop pass, as the main loop runs it, with `mask` down at its poll.
void Pass(uint32_t mask) {
  CurrentMask = mask;
  Masks.push_back(mask);
  PreviousMask = mask;
  FrameTick();
  PresentFrame();
  EndOfPass();
  ++FrameCounter;
}

bool Completed() { return CurrentScene == 23 && EntityTable[0].hitPoints > 0; }
bool Failed() { return CurrentScene != 16 && CurrentScene != 23; }

// Probes the agent's body with a given height, leaving it as it was.
bool FreeWithHeight(int32_t fx, int32_t fy, int height) {
  Entity& p = EntityTable[0];
  int32_t saved = p.bodyHeight;
  p.bodyHeight = height;
  bool free = BodyIsFree(fx, fy, 0);
  p.bodyHeight = saved;
  return free;
}

// A press that needs a fresh edge: down only if it was up in the previous pass.
uint32_t Tap(uint32_t button) { return (PreviousMask & button) ? 0 : button; }

// The controller that plays on after each tried pattern: walk right, shoot what stands in
// the way, jump walls and gaps, crawl where the ceiling is low.
uint32_t Controller() {
  if (CurrentScene != 16) return 0;
  if (GameplaySubState == 2) return kSkipB;
  if (GameplaySubState == 1) return PreviousMask & (kRightB | kLeftB);
  const Entity& p = EntityTable[0];
  if (p.hitPoints <= 0) return 0;

  // A live enemy ahead at about the same height, within shooting range.
  if (PlayerStance != 1) {
    int best = -1, bestDistance = 1 << 30;
    for (int i = 1; i < kEntities; ++i) {
      const Entity& e = EntityTable[i];
      if (!e.active || e.hitPoints <= 0) continue;
      int dx = e.x - p.x, dy = e.y - p.y;
      if (dy < -10 || dy > 10 || dx < -60 || dx > 170) continue;
      if (std::abs(dx) < bestDistance) {
        bestDistance = std::abs(dx);
        best = i;
      }
    }
    if (best >= 0) {
      const Entity& e = EntityTable[best];
      int wantFacing = e.x >= p.x ? 0 : 1;
      bool armed = AmmoA > 0 || AmmoB > 0;
      if (armed || bestDistance <= 26) {
        if (p.facing != wantFacing) return wantFacing ? kLeftB : kRightB;
        if (PlayerStance == 3) return kFireB;
        return Tap(kFireB);
      }
    }
  }

  if (PlayerStance == 1) {
    if (FreeWithHeight(p.fixedX, p.fixedY - 6 * kPixel, 8)) return kUpB;
    return kRightB;
  }
  bool onGround = !BodyIsFree(p.fixedX, p.fixedY + kPixel, 0);
  bool blocked = !BodyIsFree(p.fixedX + 4 * kPixel, p.fixedY, 0);
  if (onGround) {
    if (blocked) {
      if (FreeWithHeight(p.fixedX + 4 * kPixel, p.fixedY, 8)) return kDownB;
      return kRightB | Tap(kJumpB);
    }
    // A drop ahead: jump from the edge.
    if (BodyIsFree(p.fixedX + 10 * kPixel, p.fixedY + 4 * kPixel, 0)) return kRightB | Tap(kJumpB);
    return kRightB;
  }
  if (JumpCount == 1 && p.velY > -120000) {
    bool wallAhead = !BodyIsFree(p.fixedX + 24 * kPixel, p.fixedY, 0);
    bool noFloorAhead = BodyIsFree(p.fixedX + 40 * kPixel, p.fixedY + 30 * kPixel, 0);
    if (wallAhead || noFloorAhead) return kRightB | Tap(kJumpB);
  }
  return kRightB;
}

// Short button patterns the search chooses from; pattern 0 is the controller itself.
constexpr int kPatterns = 14;
uint32_t PatternMask(int pattern, int k) {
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
double Score(int framesUsed) {
  if (Completed()) return 1e9 - framesUsed;
  const Entity& p = EntityTable[0];
  if (p.hitPoints <= 0 || Failed()) return -1e9 + p.x;
  double damage = 0, bossDamage = 0;
  for (int i = 1; i < kEntities; ++i) {
    const Entity& e = EntityTable[i];
    if (!e.active || StartHitPoints[i] <= 0) continue;
    int lost = StartHitPoints[i] - (e.hitPoints > 0 ? e.hitPoints : 0);
    damage += lost;
    if (e.type & 1) bossDamage += lost;
  }
  double bossWeight = BossEndsLevel[LevelNumber] ? 1500 : 0;
  // Rounds in hand count too, so pickups are worth a step aside.
  return p.x + 100.0 * damage + bossWeight * bossDamage + 3.0 * (AmmoA + AmmoB) - 3000.0 * (5 - p.hitPoints);
}

bool Finished() { return Completed() || Failed() || EntityTable[0].hitPoints <= 0; }

// Tries every pattern from the present state: each in a forked child that plays the
// pattern for `step` passes and the controller for `horizon` more, then sends back its
// score. The children run side by side; the parent's game is untouched.
std::vector<double> TryPatterns(int step, int horizon) {
  std::vector<double> scores(kPatterns, -2e9);
  std::vector<int> pipes(kPatterns, -1);
  std::vector<pid_t> pids(kPatterns, -1);
  for (int c = 0; c < kPatterns; ++c) {
    int fd[2];
    if (pipe(fd) != 0) continue;
    pid_t pid = fork();
    if (pid == 0) {
      close(fd[0]);
      int used = 0;
      for (int k = 0; k < step && !Finished(); ++k, ++used) Pass(PatternMask(c, k));
      for (int k = 0; k < horizon && !Finished(); ++k, ++used) Pass(Controller());
      double s = Score(used);
      ssize_t w = write(fd[1], &s, sizeof s);
      (void)w;
      _exit(0);
    }
    close(fd[1]);
    pipes[c] = fd[0];
    pids[c] = pid;
  }
  for (int c = 0; c < kPatterns; ++c) {
    if (pipes[c] < 0) continue;
    double s;
    if (read(pipes[c], &s, sizeof s) == static_cast<ssize_t>(sizeof s)) scores[c] = s;
    close(pipes[c]);
    int status;
    waitpid(pids[c], &status, 0);
  }
  return scores;
}

std::string MaskNames(uint32_t mask) {
  std::string out;
  for (int b = 0; b < kHandheldButtons; ++b) {
    if (!((mask >> b) & 1u)) continue;
    if (!out.empty()) out += "+";
    out += kButtonNames[b];
  }
  return out;
}

bool WriteScript(const std::string& path, int level, const std::string& note) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  if (level < 0)
    std::fprintf(f, "# Plays the whole game from power-on: Tutorial, New Game, levels 1-6, the ending,\n"
                    "# the credits and the closing picture, until the program ends.\n");
  else
    std::fprintf(f, "# Finishes level %d from `covert --headless --warp %d`.\n", level, level);
  std::fprintf(f, "# Found by covert-levelplay (tools/levels); %s\n", note.c_str());
  size_t i = 0;
  while (i < Masks.size()) {
    size_t j = i;
    while (j + 1 < Masks.size() && Masks[j + 1] == Masks[i]) ++j;
    if (Masks[i] != 0) {
      if (i == j) std::fprintf(f, "%zu %s\n", i, MaskNames(Masks[i]).c_str());
      else std::fprintf(f, "%zu-%zu %s\n", i, j, MaskNames(Masks[i]).c_str());
    }
    i = j + 1;
  }
  return std::fclose(f) == 0;
}

// Notes every actor's hit points as the freshly loaded level has them.
void NoteStartHitPoints() {
  for (int i = 0; i < kEntities; ++i) StartHitPoints[i] = EntityTable[i].active ? EntityTable[i].hitPoints : 0;
}

// Tries every pattern and plays the best one for `step` passes (fewer if the scene ends).
void PlayBestPattern(int step, int horizon, bool verbose) {
  std::vector<double> scores = TryPatterns(step, horizon);
  int best = 0;
  for (int c = 1; c < kPatterns; ++c)
    if (scores[c] > scores[best]) best = c;
  if (verbose) {
    const Entity& p = EntityTable[0];
    std::fprintf(stderr, "pass %zu level %d x %d y %d hp %d ammo %d/%d: pattern %d score %.0f\n", Masks.size(),
                 LevelNumber, p.x, p.y, p.hitPoints, AmmoA, AmmoB, best, scores[best]);
  }
  for (int k = 0; k < step && CurrentScene == 16 && EntityTable[0].hitPoints > 0; ++k) Pass(PatternMask(best, k));
}

// Starts the game in this process as `covert` would with these arguments.
bool StartGame(std::vector<const char*> args, const char* argv0) {
  args.insert(args.begin(), argv0);
  bool exitNow = false;
  if (ParseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), exitNow) != 0) return false;
  ResolveDataRoot(argv0);
  static SearchDevice device(HeadlessDevice());
  SetDevice(&device);
  StartUp();
  LoadAssets();
  return true;
}

// The front end played as a person would: START to the menu, Tutorial first and New Game
// after it, and a fresh press on every picture as soon as it takes one.
bool TutorialDone = false;
uint32_t FrontEnd() {
  switch (CurrentScene) {
    case 0: case 1: case 2: case 3: case 4:
      return Tap(kBit(kStart));
    case 8: {
      if (TransitionCountdown != 0) return 0;
      const int wanted = TutorialDone ? 0 : 3;
      if (MenuSelection != wanted) return Tap(kRightB);
      return Tap(kJumpB);
    }
    case 9: case 12:
      return 0;  // these move on by themselves within a second
    case 23:
      TutorialDone = true;
      [[fallthrough]];
    default:
      // Pictures that wait for a press take one after their first 64 frames.
      return SceneTimer > 64 ? Tap(kJumpB) : 0;
  }
}

// The whole game from power-on: the front end by FrontEnd, every level by the search.
// Returns true when the program ended without the agent ever dying.
bool PlayWholeGame(int maxFrames, int step, int horizon, bool verbose) {
  int seenLevel = -1;
  bool died = false;
  while (RunningFlag && static_cast<int>(Masks.size()) < maxFrames) {
    if (LoadedLevel != seenLevel && LoadedLevel != 128) {
      seenLevel = LoadedLevel;
      NoteStartHitPoints();
    }
    if (CurrentScene == 5) died = true;
    if (CurrentScene != 16) {
      Pass(FrontEnd());
      continue;
    }
    if (GameplaySubState != 0 || EntityTable[0].hitPoints <= 0 || LoadedLevel != LevelNumber) {
      Pass(Controller());
      continue;
    }
    PlayBestPattern(step, horizon, verbose);
  }
  return !RunningFlag && !died;
}

}  // namespace

const char kUsage[] =
    "usage: covert-levelplay (--level N | --whole-game) --data DIR --out SCRIPT\n"
    "         [--max-frames F] [--step S] [--horizon H] [--controller-only]\n"
    "         [--verbose]\n"
    "Finds a button script that finishes level N (0-6), or the whole game from\n"
    "power-on, by playing the game in this process. DIR holds data/ (a build folder).\n"
    "The script replays with: covert --headless --warp N --input SCRIPT\n"
    "(--whole-game: without --warp).\n";

int main(int argc, char** argv) {
  int level = -1, maxFrames = 4000, step = 4, horizon = 60;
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
    if (a == "--level") level = std::atoi(next().c_str());
    else if (a == "--data") data = next();
    else if (a == "--out") out = next();
    else if (a == "--max-frames") maxFrames = std::atoi(next().c_str());
    else if (a == "--step") step = std::atoi(next().c_str());
    else if (a == "--horizon") horizon = std::atoi(next().c_str());
    else if (a == "--verbose") verbose = true;
    else if (a == "--controller-only") controllerOnly = true;
    else if (a == "--whole-game") wholeGame = true;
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
    if (!StartGame({"--headless", "--data", data.c_str()}, argv[0])) return 2;
    const bool done = PlayWholeGame(maxFrames < 40000 ? 40000 : maxFrames, step, horizon, verbose);
    const std::string note = done ? "the program ends after " + std::to_string(Masks.size()) + " passes"
                                  : "NOT complete: stopped at pass " + std::to_string(Masks.size());
    if (!WriteScript(out, -1, note)) {
      std::fprintf(stderr, "covert-levelplay: cannot write %s\n", out.c_str());
      return 1;
    }
    std::fprintf(stderr, "covert-levelplay: whole game: %s\n", note.c_str());
    std::_Exit(done ? 0 : 1);
  }
  const std::string warp = std::to_string(level);
  if (!StartGame({"--headless", "--warp", warp.c_str(), "--data", data.c_str()}, argv[0])) return 2;
  EnterScene(16);
  LevelNumber = static_cast<uint8_t>(level);

  // The first pass loads the level; note every enemy's starting hit points then.
  Pass(0);
  NoteStartHitPoints();

  while (static_cast<int>(Masks.size()) < maxFrames && !Finished()) {
    if (CurrentScene != 16 || GameplaySubState != 0 || controllerOnly) {
      Pass(Controller());
      continue;
    }
    PlayBestPattern(step, horizon, verbose);
  }
  bool done = Completed();
  const Entity& p = EntityTable[0];
  std::string note = done ? "level complete after " + std::to_string(Masks.size()) + " passes with " +
                                std::to_string(p.hitPoints) + " hit points left"
                          : "NOT complete: stopped at pass " + std::to_string(Masks.size());
  if (!WriteScript(out, level, note)) {
    std::fprintf(stderr, "covert-levelplay: cannot write %s\n", out.c_str());
    return 1;
  }
  std::fprintf(stderr, "covert-levelplay: level %d: %s\n", level, note.c_str());
  std::_Exit(done ? 0 : 1);
}
