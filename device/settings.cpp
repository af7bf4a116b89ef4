// settings.cpp -- the desktop settings file: defaults, parsing, the default text, paths.
#include "device/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/quote.h"
#include "base/read_file.h"

namespace {

// Setting-name part of each handheld button, in button order.
const char* const kButtonNames[kHandheldButtons] = {
    "up",     "upleft", "left", "downleft", "down", "downright", "right", "upright", "start",
    "select", "l",      "r",    "a",        "b",    "x",         "y",     "volup",   "voldown",
};

// The order and the comment of each button in the written file.
struct ButtonDoc {
    // Index into the button-ordered tables: kButtonNames and the key and pad lists of Settings.
    int button;
    const char* what;
};
// Has to name each button once. A button left out would get no line in the written file, and a
// missing entry would leave a null `what`, which DefaultSettingsText turns into a std::string.
const ButtonDoc kButtonDocs[kHandheldButtons] = {
    {kUp, "up: stand up from crawling"},
    {kDown, "down: crawl"},
    {kLeft, "left: walk (menu: previous item)"},
    {kRight, "right: walk (menu: next item)"},
    {kUpLeft, "up-left diagonal (or up and left together)"},
    {kUpRight, "up-right diagonal"},
    {kDownLeft, "down-left diagonal"},
    {kDownRight, "down-right diagonal"},
    {kStart, "START: back to the main menu"},
    {kSelect, "SELECT"},
    {kA, "A: jump, choose in menus"},
    {kB, "B: choose in menus"},
    {kX, "X: fire (a close-range strike when unarmed)"},
    {kY, "Y"},
    {kL, "L"},
    {kR, "R"},
    {kVolUp, "the game's volume up"},
    {kVolDown, "the game's volume down"},
};

// Default keys, lower-case SDL names.
const char* const kDefaultKeys[kHandheldButtons] = {
    "up, [8]",
    "[7]",
    "left, [4]",
    "[1]",
    "down, [2]",
    "[3]",
    "right, [6]",
    "[9]",
    "return, enter",
    "tab, right shift",
    "a",
    "s",
    "z, space",
    "c",
    "x, left ctrl",
    "v",
    "+, =, [+]",
    "-, [-]",
};

// Default gamepad inputs for the common layout: d-pad hat or left stick; face buttons,
// shoulders, back and start as most pads number them under Linux.
const char* const kDefaultPad[kHandheldButtons] = {
    "hat0-up, axis1-",
    "",
    "hat0-left, axis0-",
    "",
    "hat0-down, axis1+",
    "",
    "hat0-right, axis0+",
    "",
    "button7",
    "button6",
    "button4",
    "button5",
    "button0",
    "button1",
    "button2",
    "button3",
    "",
    "",
};

// In SDL axis units, about half of a stick's full travel of 32767.
constexpr int kDefaultDeadzone = 16000;
// A file of exactly 65536 bytes is still accepted; LoadSettings names this limit in its warning as
// 64 KiB, so change both together.
constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr size_t kMaxLineBytes = 1024;
// Keeps a badly damaged file from flooding stderr; LoadSettings sums up the rest in one line.
constexpr int kMaxProblemsShown = 5;

// Strips spaces and tabs only; ParseSettings takes off line ends itself. For a blank string the
// first loop runs a up to b, so the result is empty.
std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

// ASCII only and independent of the locale, so bytes of UTF-8 text pass through unchanged.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Comma-separated items, each trimmed. "" and "none" are the empty list; an empty item
// (as in "z," or "z,,x") makes the whole list bad.
bool SplitList(const std::string& value, std::vector<std::string>& items)
{
    // On a false return `items` still holds what came before the empty item: "z,,x" leaves just
    // "z". Callers must not use it then.
    items.clear();
    const std::string v = Lower(Trim(value));
    if (v.empty() || v == "none")
        return true;
    size_t start = 0;
    while (true) {
        const size_t comma = v.find(',', start);
        const std::string item =
            Trim(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (item.empty())
            return false;
        items.push_back(item);
        // The end is tested after the item was checked, so the empty piece behind a trailing comma
        // is still seen and refused.
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// The reverse of SplitList: an empty list is written as "none", which SplitList reads back as
// empty.
std::string JoinList(const std::vector<std::string>& items)
{
    if (items.empty())
        return "none";
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ", ";
        out += items[i];
    }
    return out;
}

std::string JoinPad(const std::vector<PadInput>& inputs)
{
    std::vector<std::string> names;
    for (const PadInput& p : inputs)
        names.push_back(PadInputName(p));
    return JoinList(names);
}

// Whole decimal number in [lo, hi].
bool ParseInt(const std::string& s, int lo, int hi, int& out)
{
    // Six digits give at most 999999, so v cannot overflow an int. The length counts leading zeros
    // too: "0000001" is refused although its value is small.
    if (s.empty() || s.size() > 6)
        return false;
    int v = 0;
    for (char c : s) {
        // Signs are refused as well, so "-1" is a bad number, not one below the range.
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    // `out` is written only on success; until then it keeps what the caller had in it.
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Takes any letter case and leaves `out` alone when the word is unknown.
bool ParseBool(const std::string& s, bool& out)
{
    const std::string v = Lower(s);
    if (v == "yes" || v == "true" || v == "on" || v == "1") {
        out = true;
        return true;
    }
    if (v == "no" || v == "false" || v == "off" || v == "0") {
        out = false;
        return true;
    }
    return false;
}

// Compares exactly, so the name has to be in lower case already, as ParseSettings makes it. -1
// means there is no such button.
int ButtonByName(const std::string& name)
{
    for (int b = 0; b < kHandheldButtons; ++b)
        if (name == kButtonNames[b])
            return b;
    return -1;
}

// A list with an empty item fails before `out` is touched, but a bad input further on leaves the
// ones before it in `out`: "button1, foo" leaves button1. The caller has to put a whole list back
// on failure, as ParseSettings does.
bool ParsePadList(const std::string& value, std::vector<PadInput>& out)
{
    std::vector<std::string> items;
    if (!SplitList(value, items))
        return false;
    out.clear();
    for (const std::string& item : items) {
        PadInput p;
        if (!ParsePadInput(item, p))
            return false;
        out.push_back(p);
    }
    return true;
}

// All or nothing: `out` changes only when every name passes the check. On failure `bad` tells the
// two causes apart: the unknown name itself, or empty when the list had an empty item.
bool ParseKeyList(const std::string& value, const KeyNameCheck& isKeyName,
                  std::vector<std::string>& out, std::string& bad)
{
    std::vector<std::string> items;
    if (!SplitList(value, items)) {
        bad.clear();
        return false;
    }
    for (const std::string& item : items) {
        if (!isKeyName(item)) {
            bad = item;
            return false;
        }
    }
    out = items;
    return true;
}

// Only absolute paths count: an unset, empty or relative variable falls back to HOME, and without
// an absolute HOME the result is empty. Callers take empty as "no place for files".
std::string EnvDirectory(const char* variable, const char* homeRelative)
{
    const char* v = std::getenv(variable);
    if (v && v[0] == '/')
        return v;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/" + homeRelative;
    return std::string();
}

// Lines are counted from 1, so 0 stands for a problem with the file as a whole and prints no line
// number.
void Warn(const std::string& path, int line, const std::string& message)
{
    if (line > 0)
        std::fprintf(stderr, "covert: %s:%d: %s\n", path.c_str(), line, message.c_str());
    else
        std::fprintf(stderr, "covert: %s: %s\n", path.c_str(), message.c_str());
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& error)
{
    // Written under a temporary name first, so a crash never leaves half a file.
    const std::string tmp = path + ".part";
    // O_TRUNC clears a ".part" file left over from an earlier run. The name lies in the same
    // directory as the target, which lets rename replace the target in one step.
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so the loop goes on from `done`; a call
        // interrupted by a signal is simply repeated.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // close can report a write error that came late. As it is tested first, such a file is not
    // renamed over the target but removed.
    if (close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

// An index out of range gives an empty string, not null, so the result can always be used as text.
const char* ButtonSettingName(int button)
{
    return button >= 0 && button < kHandheldButtons ? kButtonNames[button] : "";
}

// Writes the form ParsePadInput reads: kind kAxisMinus with index 1 becomes "axis1-". A new kind
// needs a case in both, or the default file would contain an input that cannot be parsed.
std::string PadInputName(const PadInput& p)
{
    const std::string n = std::to_string(p.index);
    switch (p.kind) {
    case PadInput::kButton: return "button" + n;
    case PadInput::kAxisMinus: return "axis" + n + "-";
    case PadInput::kAxisPlus: return "axis" + n + "+";
    case PadInput::kHatUp: return "hat" + n + "-up";
    case PadInput::kHatDown: return "hat" + n + "-down";
    case PadInput::kHatLeft: return "hat" + n + "-left";
    case PadInput::kHatRight: return "hat" + n + "-right";
    }
    return "";
}

bool ParsePadInput(const std::string& text, PadInput& out)
{
    const std::string t = Lower(Trim(text));
    auto number = [](const std::string& digits, int hi, int& n) {
        return ParseInt(digits, 0, hi, n);
    };
    int n = 0;
    // compare clips to the length of the text, so strings shorter than the prefix just fail to
    // match.
    if (t.compare(0, 6, "button") == 0) {
        // "button" without digits leaves an empty string, which ParseInt refuses.
        if (!number(t.substr(6), 63, n))
            return false;
        out = {PadInput::kButton, n};
        return true;
    }
    // More than five characters means at least one between "axis" and the sign. In "axis0-" the
    // sign is the last of six and substr(4, 1) is "0".
    if (t.compare(0, 4, "axis") == 0 && t.size() > 5) {
        const char sign = t.back();
        if ((sign != '+' && sign != '-') || !number(t.substr(4, t.size() - 5), 31, n))
            return false;
        out = {sign == '+' ? PadInput::kAxisPlus : PadInput::kAxisMinus, n};
        return true;
    }
    if (t.compare(0, 3, "hat") == 0) {
        // The first dash ends the number: in "hat0-up" it is at 4, so the digits are "0" and the
        // direction "up". "hat-up" has no digits and fails.
        const size_t dash = t.find('-');
        if (dash == std::string::npos || !number(t.substr(3, dash - 3), 7, n))
            return false;
        const std::string dir = t.substr(dash + 1);
        PadInput::Kind kind;
        if (dir == "up")
            kind = PadInput::kHatUp;
        else if (dir == "down")
            kind = PadInput::kHatDown;
        else if (dir == "left")
            kind = PadInput::kHatLeft;
        else if (dir == "right")
            kind = PadInput::kHatRight;
        else
            return false;
        out = {kind, n};
        return true;
    }
    return false;
}

// The set of handheld buttons, bit b for button b, that one pad input presses. In the handheld
// layout the pad's button number is the bit number, so button 12 gives 1 << 12, and other kinds
// give 0.
uint32_t PadInputButtons(const Settings& settings, const PadInput& input)
{
    if (settings.padLayout == PadLayout::kHandheld)
        return input.kind == PadInput::kButton && input.index >= 0 && input.index < kHandheldButtons
                   ? 1u << input.index
                   : 0;
    // An input may be listed under several buttons, and then it presses all of them.
    uint32_t bits = 0;
    for (int b = 0; b < kHandheldButtons; ++b)
        for (const PadInput& p : settings.pad[b])
            if (p == input)
                bits |= 1u << b;
    return bits;
}

// Each direction is looked up by itself, so a diagonal presses two buttons: with the default
// bindings, up and left together on hat 0 give bits 0 and 2, value 5. The diagonal buttons are not
// derived here.
uint32_t PadHatButtons(const Settings& settings, int hat, uint8_t value)
{
    uint32_t bits = 0;
    if (value & kHatBitUp)
        bits |= PadInputButtons(settings, {PadInput::kHatUp, hat});
    if (value & kHatBitDown)
        bits |= PadInputButtons(settings, {PadInput::kHatDown, hat});
    if (value & kHatBitLeft)
        bits |= PadInputButtons(settings, {PadInput::kHatLeft, hat});
    if (value & kHatBitRight)
        bits |= PadInputButtons(settings, {PadInput::kHatRight, hat});
    return bits;
}

// Both comparisons are strict: with a dead zone of 16000, a value of 16000 or -16000 presses
// nothing and -16001 counts as minus. One axis yields at most one direction.
uint32_t PadAxisButtons(const Settings& settings, int axis, int value)
{
    if (value < -settings.padDeadzone)
        return PadInputButtons(settings, {PadInput::kAxisMinus, axis});
    if (value > settings.padDeadzone)
        return PadInputButtons(settings, {PadInput::kAxisPlus, axis});
    return 0;
}

// Joins all that is held on the pad into one mask. The sizes of the vectors in `pad` bound the
// loops, so an empty PadState gives 0.
uint32_t PadButtons(const Settings& settings, const PadState& pad)
{
    uint32_t bits = 0;
    for (size_t n = 0; n < pad.buttons.size(); ++n)
        if (pad.buttons[n])
            bits |= PadInputButtons(settings, {PadInput::kButton, static_cast<int>(n)});
    // The handheld's own set has buttons only.
    if (settings.padLayout == PadLayout::kHandheld)
        return bits;
    // Hats and axes are added by OR, so a stick and a d-pad bound to the same button do not
    // disturb each other.
    for (size_t h = 0; h < pad.hats.size(); ++h)
        bits |= PadHatButtons(settings, static_cast<int>(h), pad.hats[h]);
    for (size_t a = 0; a < pad.axes.size(); ++a)
        bits |= PadAxisButtons(settings, static_cast<int>(a), pad.axes[a]);
    return bits;
}

// Built from the same two list parsers as the file. Their results are not looked at here, so an
// entry mistyped in the default tables would go unreported and leave a short list. Key names are
// not checked against the device either.
Settings DefaultSettings()
{
    Settings s;
    s.scale = 0;
    s.fullscreen = false;
    s.padLayout = PadLayout::kCommon;
    s.padDeadzone = kDefaultDeadzone;
    for (int b = 0; b < kHandheldButtons; ++b) {
        SplitList(kDefaultKeys[b], s.keys[b]);
        ParsePadList(kDefaultPad[b], s.pad[b]);
    }
    return s;
}

// The key and pad lines come from DefaultSettings, but scale, fullscreen and pad_layout stand in
// the text as literals. Changing one of those defaults means changing it here too, and in the
// messages of ParseSettings. Each line written must be one that ParseSettings accepts.
std::string DefaultSettingsText()
{
    const Settings d = DefaultSettings();
    std::string t =
        "# covert settings\n"
        "#\n"
        "# One setting a line: NAME = VALUE. Lines starting with '#' or ';' are comments.\n"
        "# Delete this file to get the defaults back: it is written again at the next start.\n"
        "# The options --scale, --fullscreen and --windowed take precedence over this file.\n"
        "\n"
        "# Window size: a whole-number multiple of 320x240, 1 to 8, or 0 for the largest\n"
        "# that fits the screen.\n"
        "scale = 0\n"
        "\n"
        "# Start in fullscreen: yes or no. Alt+Enter switches at any time.\n"
        "fullscreen = no\n"
        "\n"
        "# Keyboard: key names, several separated by commas, or none. Names: a to z, 0 to 9,\n"
        "# up, down, left, right, return, space, tab, backspace, escape, left shift,\n"
        "# right shift, left ctrl, right ctrl, left alt, right alt, f1 to f15, insert,\n"
        "# delete, home, end, page up, page down, the keypad's [0] to [9], [.], [/], [*],\n"
        "# [-], [+] and enter, the characters - = [ ] ; ' \\ / . ` themselves, comma for ','.\n"
        "# F12 (screenshot) and Alt+Enter (fullscreen) are always the shell's own.\n";
    for (const ButtonDoc& doc : kButtonDocs) {
        t += "# " + std::string(doc.what) + "\n";
        t += "key_" + std::string(kButtonNames[doc.button]) + " = " + JoinList(d.keys[doc.button]) +
             "\n";
    }
    t += "\n"
         "# Gamepad (joystick 0).\n"
         "# pad_layout: common (an ordinary gamepad, through the pad_ lines below) or\n"
         "# handheld (the handheld's own button set: buttons 0 to 17 are up, up-left, left,\n"
         "# down-left, down, down-right, right, up-right, START, SELECT, L, R, A, B, X, Y,\n"
         "# volume up, volume down; the pad_ lines are then not used).\n"
         "pad_layout = common\n"
         "# How far a stick must be pushed to count, 0 to 32767.\n"
         "pad_deadzone = " +
         std::to_string(kDefaultDeadzone) +
         "\n"
         "# Inputs: buttonN, axisN- or axisN+ (one direction of a stick), hatN-up, hatN-down,\n"
         "# hatN-left, hatN-right (a d-pad), several separated by commas, or none. The numbers\n"
         "# below suit most pads under Linux; 'jstest /dev/input/js0' shows those of yours.\n";
    for (const ButtonDoc& doc : kButtonDocs)
        t += "pad_" + std::string(kButtonNames[doc.button]) + " = " + JoinPad(d.pad[doc.button]) +
             "\n";
    return t;
}

// Starts from the defaults and lets each line overwrite one setting, so whatever the text leaves
// out keeps its default. Problems are collected in file order and parsing goes on after each, so
// the result is complete even for a text full of mistakes.
Settings ParseSettings(const std::string& text, const KeyNameCheck& isKeyName,
                       std::vector<SettingsProblem>& problems)
{
    Settings s = DefaultSettings();
    // An untouched copy: `s` may already carry a value from an earlier line when a later one turns
    // out bad.
    const Settings d = DefaultSettings();
    // Line on which each setting was last given, to name repeats.
    std::vector<std::pair<std::string, int>> seen;
    // Editors on some systems begin the file with a UTF-8 byte order mark.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(start, end - start);
        // Without a final newline this passes the end of the text, which ends the loop. A final
        // newline does not produce an extra empty line.
        start = end + 1;
        ++number;
        // Takes off the carriage return of CRLF line ends, which Trim would leave in the value.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        auto problem = [&](const std::string& message) { problems.push_back({number, message}); };
        // Comments were skipped above, so they may be of any length; this limit applies to setting
        // lines.
        if (line.size() > kMaxLineBytes || line.find('\0') != std::string::npos) {
            problem("not a setting line (binary or overlong text); ignored");
            continue;
        }
        // The first '=' divides the line, so later ones belong to the value: "key_volup = +, =,
        // [+]" keeps "=" as a key name.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem("expected NAME = VALUE, got " + QuoteForMessage(line) + "; ignored");
            continue;
        }
        const std::string name = Lower(Trim(line.substr(0, eq)));
        const std::string value = Trim(line.substr(eq + 1));
        // Tells the repeat check below whether this line's own value was accepted.
        const size_t problemsBefore = problems.size();

        bool known = true;
        if (name == "scale") {
            int v = 0;
            if (Lower(value) == "auto")
                s.scale = 0;
            else if (ParseInt(value, 0, 8, v))
                s.scale = v;
            else {
                // Goes back to the default, not to an earlier line: "scale = 2" followed by "scale
                // = 9" ends at 0, as the message says.
                s.scale = d.scale;
                problem("bad value " + QuoteForMessage(value) +
                        " for scale (expected 0 to 8); using the default 0");
            }
        } else if (name == "fullscreen") {
            if (!ParseBool(value, s.fullscreen)) {
                // ParseBool left the field alone, so an earlier line's value might still be in it.
                s.fullscreen = d.fullscreen;
                problem("bad value " + QuoteForMessage(value) +
                        " for fullscreen (expected yes or no); using the default no");
            }
        } else if (name == "pad_layout") {
            const std::string v = Lower(value);
            if (v == "common")
                s.padLayout = PadLayout::kCommon;
            else if (v == "handheld")
                s.padLayout = PadLayout::kHandheld;
            else {
                s.padLayout = d.padLayout;
                problem("bad value " + QuoteForMessage(value) +
                        " for pad_layout (expected common or handheld); using the default common");
            }
        } else if (name == "pad_deadzone") {
            // Parsed straight into the setting, which works because ParseInt does not write on
            // failure.
            if (!ParseInt(value, 0, 32767, s.padDeadzone)) {
                s.padDeadzone = d.padDeadzone;
                problem("bad value " + QuoteForMessage(value) +
                        " for pad_deadzone (expected 0 to 32767); using the default " +
                        std::to_string(d.padDeadzone));
            }
        } else if (name.compare(0, 4, "key_") == 0 && ButtonByName(name.substr(4)) >= 0) {
            const int b = ButtonByName(name.substr(4));
            std::string bad;
            // isKeyName comes from the caller, so the same text may give different problems on
            // devices that know different keys.
            if (!ParseKeyList(value, isKeyName, s.keys[b], bad)) {
                s.keys[b] = d.keys[b];
                const std::string what = bad.empty()
                                             ? "an empty key name in " + QuoteForMessage(value)
                                             : "unknown key name " + QuoteForMessage(bad);
                problem(what + " for " + name + "; using the default " + JoinList(d.keys[b]));
            }
        } else if (name.compare(0, 4, "pad_") == 0 && ButtonByName(name.substr(4)) >= 0) {
            const int b = ButtonByName(name.substr(4));
            // The reset below also discards inputs ParsePadList had already stored before it met
            // the bad one.
            if (!ParsePadList(value, s.pad[b])) {
                s.pad[b] = d.pad[b];
                problem("bad gamepad input in " + QuoteForMessage(value) + " for " + name +
                        " (expected buttonN, axisN-, axisN+ or hatN-up/down/left/right); using the "
                        "default " +
                        JoinPad(d.pad[b]));
            }
        } else {
            // A key_ or pad_ name with no such button, as in "key_foo", ends up here too.
            known = false;
            problem("unknown setting " + QuoteForMessage(name) + "; ignored");
        }
        // Unknown names are not remembered, so repeating one reports it as unknown again, and
        // `seen` stays as short as the list of real settings.
        if (!known)
            continue;
        bool repeated = false;
        for (auto& entry : seen) {
            if (entry.first == name) {
                // Only a good value earns the repeat message, since "this line is used" would be
                // untrue where the default was taken.
                if (problems.size() == problemsBefore)
                    problem(name + " was already set on line " + std::to_string(entry.second) +
                            "; this line is used");
                // Updated for bad values as well, so a third occurrence names the line just before
                // it.
                entry.second = number;
                repeated = true;
                break;
            }
        }
        if (!repeated)
            seen.emplace_back(name, number);
    }
    return s;
}

// Empty when no base directory is known; LoadSettings then returns the defaults without reading or
// writing anything.
std::string SettingsPath()
{
    const std::string base = EnvDirectory("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base + "/covert/settings.ini";
}

std::string ScreenshotDir()
{
    const std::string base = EnvDirectory("XDG_DATA_HOME", ".local/share");
    return base.empty() ? base : base + "/covert/screenshots";
}

// Creates missing parents first by calling itself on the path up to the last slash. It stops at
// the first part that exists, or at the root, where the slash is at 0. An existing directory is
// success; an existing entry of another kind is an error.
bool MakeDirectories(const std::string& path, std::string& error)
{
    struct stat st;
    if (path.empty()) {
        error = "no directory";
        return false;
    }
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        error = std::strerror(ENOTDIR);
        return false;
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash), error))
        return false;
    // EEXIST is let through because something may have created the name since the stat above, or
    // because a trailing slash made the parent call create the same directory.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        error = std::strerror(errno);
        return false;
    }
    // What EEXIST stood for may not be a directory, so this is looked at once more.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

// Returns usable settings whatever happens: failures are reported on stderr and answered with the
// defaults. Only a missing file gets written; one that exists but cannot be opened or used is left
// as it is.
Settings LoadSettings(const std::string& path, const KeyNameCheck& isKeyName)
{
    if (path.empty())
        return DefaultSettings();
    // Non-blocking, so a FIFO under the name cannot hold start-up up; only a regular
    // file is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        // First run: leave a commented file with the defaults for the player to edit.
        std::string error;
        const size_t slash = path.find_last_of('/');
        // For a path without a directory part, or one directly under the root, there is nothing to
        // create and the file is written at once.
        if (slash != std::string::npos && slash > 0 &&
            !MakeDirectories(path.substr(0, slash), error))
            Warn(path, 0,
                 "cannot create its directory (" + error + "); using the default settings");
        else if (!WriteWhole(path, DefaultSettingsText(), error))
            Warn(path, 0, "cannot write the default settings (" + error + "); using them anyway");
        // The new file is not read back, so this start relies on DefaultSettingsText describing
        // the same values as DefaultSettings.
        return DefaultSettings();
    }
    if (fd < 0) {
        Warn(path, 0,
             std::string("cannot read it (") + std::strerror(errno) +
                 "); using the default settings");
        return DefaultSettings();
    }
    struct stat st;
    // Checked on the open descriptor, not on the path, so what is tested is the very file that
    // gets read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        Warn(path, 0, "not a regular file; using the default settings");
        return DefaultSettings();
    }
    std::string text;
    int readErrno = 0;
    const bool read = ReadUpTo(fd, kMaxFileBytes, text, readErrno);
    close(fd);
    if (!read) {
        Warn(path, 0,
             std::string("cannot read it (") + std::strerror(readErrno) +
                 "); using the default settings");
        return DefaultSettings();
    }
    // The whole file is refused here; parsing only its beginning could cut a line in two and
    // change its meaning.
    if (text.size() > kMaxFileBytes) {
        Warn(path, 0, "larger than 64 KiB, not a settings file; using the default settings");
        return DefaultSettings();
    }
    std::vector<SettingsProblem> problems;
    const Settings s = ParseSettings(text, isKeyName, problems);
    // With 12 problems, 5 are printed and the last warning counts the other 7.
    const int shown = static_cast<int>(problems.size()) < kMaxProblemsShown
                          ? static_cast<int>(problems.size())
                          : kMaxProblemsShown;
    for (int i = 0; i < shown; ++i)
        Warn(path, problems[i].line, problems[i].message);
    if (static_cast<int>(problems.size()) > shown)
        Warn(path, 0,
             std::to_string(problems.size() - shown) +
                 " more lines with problems; they use the defaults");
    return s;
}
