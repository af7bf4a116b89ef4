// engine_driver.cpp -- the real engine in this process, driven pass by pass.
#include "engine_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "device/headless_device.h"
#include "program/harness.h"
#include "program/startup.h"
#include "services/automation.h"
#include "services/canvas.h"

namespace driver {
namespace {

uint32_t CurrentMask = 0;
std::vector<uint32_t> AllMasks;

// The headless device, except that the buttons are the ones the tool presses.
class ToolDevice final : public Headless {
 public:
  uint32_t ReadButtons() override { return CurrentMask; }
};

}  // namespace

bool StartGame(std::vector<const char*> args, const char* argv0) {
  args.insert(args.begin(), argv0);
  bool exitNow = false;
  if (ParseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), exitNow) != 0) return false;
  ResolveDataRoot(argv0);
  static ToolDevice device;
  SetDevice(&device);
  StartUp();
  LoadAssets();
  ApplyWarp();
  return true;
}

void Pass(uint32_t mask) {
  CurrentMask = mask;
  AllMasks.push_back(mask);
  RunPass();
}

const std::vector<uint32_t>& Masks() { return AllMasks; }

uint32_t PreviousMask() { return AllMasks.empty() ? 0 : AllMasks.back(); }

uint32_t Tap(uint32_t button) { return (PreviousMask() & button) ? 0 : button; }

bool WriteScript(const std::string& path, const std::string& header) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  std::fputs(header.c_str(), f);
  const std::vector<uint32_t>& masks = AllMasks;
  size_t i = 0;
  while (i < masks.size()) {
    size_t j = i;
    while (j + 1 < masks.size() && masks[j + 1] == masks[i]) ++j;
    if (masks[i] != 0) {
      if (i == j) std::fprintf(f, "%zu %s\n", i, ButtonList(masks[i]).c_str());
      else std::fprintf(f, "%zu-%zu %s\n", i, j, ButtonList(masks[i]).c_str());
    }
    i = j + 1;
  }
  bool ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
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
