// The settings file: any text gives usable settings and one problem per bad line, and
// the gamepad rules accept whatever those settings bind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<SettingsProblem> problems;
    // Key names as short as SDL's, so that some lines bind keys.
    const Settings s = ParseSettings(
        text, [](const std::string& n) { return !n.empty() && n.size() < 12; }, problems);
    if (s.scale < 0 || s.scale > 8)
        std::abort();
    for (const SettingsProblem& p : problems)
        if (p.line < 0 || p.message.size() > 400)
            std::abort();
    PadState pad;
    pad.buttons.assign(size % 24, 1);
    pad.axes.assign(size % 6, size & 1 ? 32767 : -32768);
    pad.hats.assign(size % 3, static_cast<uint8_t>(size & 15));
    if (PadButtons(s, pad) >> kHandheldButtons)
        std::abort();
    PadInput input;
    ParsePadInput(text.substr(0, 32), input);
    return 0;
}
