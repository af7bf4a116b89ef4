// settings.h -- the desktop settings file: window scale, fullscreen, keyboard and gamepad
// bindings. Plain text, one `name = value` a line; read only by the SDL device of the
// windowed desktop program, never by headless runs or the handheld build. No SDL in here: key names
// are checked through a callback, so the parser runs (and is tested) without a display.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/device.h"

// How the buttons of joystick 0 become handheld buttons.
enum class PadLayout {
    kCommon,    // an ordinary gamepad, through the pad_* bindings
    kHandheld,  // the handheld's own button set: button n is handheld button n (0-17)
};

// One gamepad input: a button, one half of an axis, or one direction of a hat.
struct PadInput {
    enum Kind { kButton, kAxisMinus, kAxisPlus, kHatUp, kHatDown, kHatLeft, kHatRight };
    Kind kind = kButton;
    int index = 0;  // button, axis or hat number
    bool operator==(const PadInput& o) const { return kind == o.kind && index == o.index; }
};

struct Settings {
    int scale = 0;  // 1-8; 0: the largest whole number that fits the screen
    bool fullscreen = false;
    // Per handheld button: lower-case SDL key names, any of which holds the button.
    std::vector<std::string> keys[kHandheldButtons];
    PadLayout padLayout = PadLayout::kCommon;
    int padDeadzone = 16000;  // axis magnitude (of 32767) that counts as pushed
    std::vector<PadInput> pad[kHandheldButtons];
};

// Joystick 0 at one poll, as SDL reports it.
struct PadState {
    std::vector<uint8_t> buttons;  // 1 while down
    std::vector<int> axes;         // -32768 to 32767
    std::vector<uint8_t> hats;     // kHat* bits
};
// Hat direction bits, numbered as SDL numbers them.
constexpr uint8_t kHatBitUp = 1, kHatBitRight = 2, kHatBitDown = 4, kHatBitLeft = 8;

// The handheld buttons (bit n: button n) held by one pad input, by a hat's position, by
// an axis's value (beyond the dead zone), and by the whole pad.
uint32_t PadInputButtons(const Settings& settings, const PadInput& input);
uint32_t PadHatButtons(const Settings& settings, int hat, uint8_t value);
uint32_t PadAxisButtons(const Settings& settings, int axis, int value);
uint32_t PadButtons(const Settings& settings, const PadState& pad);

// The settings of a fresh install.
Settings DefaultSettings();
// "up", "upleft", ..., "voldown": the button's part of `key_<name>` and `pad_<name>`.
const char* ButtonSettingName(int button);

// "button7", "axis1-", "hat0-up" (case-insensitive when parsed).
std::string PadInputName(const PadInput& input);
bool ParsePadInput(const std::string& text, PadInput& out);

// True when `name` (lower case, trimmed) names a key the program can read.
using KeyNameCheck = std::function<bool(const std::string& name)>;

// One problem found in a settings file; line 0 is the file as a whole.
struct SettingsProblem {
    int line;
    std::string message;  // says what was wrong and what is used instead
};

// Parses settings text over the defaults. A line that is malformed, unknown or has a bad
// value adds one problem and leaves its setting at the default; nothing is fatal.
Settings ParseSettings(const std::string& text, const KeyNameCheck& isKeyName,
                       std::vector<SettingsProblem>& problems);

// The commented file written on first run; it parses back to DefaultSettings().
std::string DefaultSettingsText();

// $XDG_CONFIG_HOME/covert/settings.ini, else ~/.config/covert/settings.ini; empty when
// neither variable gives an absolute directory.
std::string SettingsPath();
// $XDG_DATA_HOME/covert/screenshots, else ~/.local/share/covert/screenshots; empty likewise.
std::string ScreenshotDir();

// Creates `path` and its missing parents (mode 0755); on failure the reason in `error`.
bool MakeDirectories(const std::string& path, std::string& error);

// Reads the file at `path`, or writes it with the defaults when it does not exist yet.
// Problems go to standard error, one line each ("covert: FILE:LINE: ..."), at most a
// handful for a file that is not a settings file at all. Always returns usable settings.
Settings LoadSettings(const std::string& path, const KeyNameCheck& isKeyName);
