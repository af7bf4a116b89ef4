// engine_driver.cpp -- the real engine in this process, driven pass by pass.
#include "engine_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "program/harness.h"
#include "program/startup.h"
#include "services/automation.h"
#include "services/canvas.h"

namespace driver {
namespace {

// Set by Pass before the engine runs and read back through ScriptedDevice::Button during that
// pass.
uint32_t CurrentMask = 0;
// One entry per pass, so the index is the pass number, counted from 0. WriteScript relies on this.
std::vector<uint32_t> AllMasks;

// The headless device, except that the buttons are the ones the tool presses.
class ScriptedDevice final : public Device {
 public:
  explicit ScriptedDevice(Device* inner) : inner_(inner) {}
  int Init() override { return inner_->Init(); }
  std::string ErrorText() override { return inner_->ErrorText(); }
  int OpenAudio(int f, uint16_t fmt, int c, int s) override { return inner_->OpenAudio(f, fmt, c, s); }
  void ShowCursor(int t) override { inner_->ShowCursor(t); }
  bool SetVideoMode(int w, int h, int b) override { return inner_->SetVideoMode(w, h, b); }
  int NumJoysticks() override { return 0; }
  bool OpenJoystick() override { return false; }
  void JoystickUpdate() override {}
  // Bit n stands for button n, as in Bit(); a mask of 5 holds buttons 0 and 2. n must be between 0
  // and 31 for the shift to be defined.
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
  bool PlayingByClipLength(int c) override { return inner_->PlayingByClipLength(c); }
  void ChannelVolume(int c, int v) override { inner_->ChannelVolume(c, v); }
  int LoadMusic(const std::string& path) override { return inner_->LoadMusic(path); }
  void PlayMusic(int m) override { inner_->PlayMusic(m); }
  void PauseMusic() override { inner_->PauseMusic(); }
  void FreeMusic(int m) override { inner_->FreeMusic(m); }
  void MusicVolume(int v) override { inner_->MusicVolume(v); }
  void CloseAudio() override { inner_->CloseAudio(); }
  void Quit() override { inner_->Quit(); }

 private:
  // Not deleted here, so it must outlive this wrapper.
  Device* inner_;
};

}  // namespace

bool StartGame(std::vector<const char*> args, const char* argv0) {
  // The parser gets a main-style argument list, so the program name goes in at index 0. The vector
  // is a copy, and the caller's list stays as it was.
  args.insert(args.begin(), argv0);
  bool exitNow = false;
  if (ParseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), exitNow) != 0) return false;
  ResolveDataRoot(argv0);
  // Static because the engine keeps using the device in later passes, long after this function has
  // returned.
  static ScriptedDevice device(HeadlessDevice());
  SetDevice(&device);
  StartUp();
  LoadAssets();
  ApplyWarp();
  return true;
}

void Pass(uint32_t mask) {
  // The mask must be in place before RunPass, or the engine would poll the buttons of the pass
  // before.
  CurrentMask = mask;
  AllMasks.push_back(mask);
  RunPass();
}

// This is the live list, not a copy: it grows with each Pass, which may also invalidate iterators
// into it.
const std::vector<uint32_t>& Masks() { return AllMasks; }

uint32_t PreviousMask() { return AllMasks.empty() ? 0 : AllMasks.back(); }

// Called every pass with the same button, it gives down, up, down, up, since each press blocks the
// next one.
uint32_t Tap(uint32_t button) { return (PreviousMask() & button) ? 0 : button; }

bool WriteScript(const std::string& path, const std::string& header) {
  // mkstemp writes the real name over the X's. Keeping the file in the target's directory lets
  // rename replace the target in one step.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "w");
  if (!f) {
    // Without a stream nothing else closes the descriptor; once fdopen succeeds, fclose does it.
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  std::fputs(header.c_str(), f);
  const std::vector<uint32_t>& masks = AllMasks;
  size_t i = 0;
  // Equal neighbouring masks become one line with an inclusive range, and passes without buttons
  // get no line but still count. Masks 0, 4, 4, 0, 8 give a line for 1-2 and a line for 4.
  while (i < masks.size()) {
    size_t j = i;
    while (j + 1 < masks.size() && masks[j + 1] == masks[i]) ++j;
    if (masks[i] != 0) {
      if (i == j) std::fprintf(f, "%zu %s\n", i, ButtonList(masks[i]).c_str());
      else std::fprintf(f, "%zu-%zu %s\n", i, j, ButtonList(masks[i]).c_str());
    }
    i = j + 1;
  }
  // The text goes from the stream's buffer to the kernel and then to disk before the rename, so
  // the new name does not point at unwritten data.
  bool ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  // fclose stands first so that it runs even after an earlier failure.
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
