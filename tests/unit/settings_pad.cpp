// Gamepad bindings: what a pad's buttons, hats and sticks hold, in the common layout, with
// rebound inputs, and in the handheld layout that reads buttons 0-17 as they are.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "device/settings.h"

namespace {

// Turns a button's index into its mask, so a case can join the buttons it expects with |. The
// index must stay within 0 to 31, since shifting a 32-bit value any further is undefined.
uint32_t Bit(int button)
{
    return 1u << button;
}

// Parses settings text with a callback that accepts whatever string it is asked about. A reported
// problem marks the test as failed but s is still returned: ASSERT cannot be used in a function
// that returns a value.
Settings Parsed(const std::string& text)
{
    std::vector<SettingsProblem> problems;
    const Settings s = ParseSettings(
        text, [](const std::string&) { return true; }, problems);
    EXPECT_TRUE(problems.empty()) << text;
    return s;
}

PadState Pad(int buttons, int axes, int hats)
{
    PadState p;
    p.buttons.assign(static_cast<size_t>(buttons), 0);
    p.axes.assign(static_cast<size_t>(axes), 0);
    p.hats.assign(static_cast<size_t>(hats), 0);
    return p;
}

struct PadCase {
    const char* name;
    const char* settings;
    // A plain function pointer, so a lambda in the table fits only while it captures nothing.
    void (*press)(PadState&);
    uint32_t expected;
};

// Empty settings text stands for the default bindings. One input may hold several buttons: with
// button0 bound to both pad_x and pad_a, pressing it expects Bit(kX) | Bit(kA).
const PadCase kCases[] = {
    {"at_rest", "", [](PadState&) {}, 0},
    {"face_buttons", "",
     [](PadState& p) { p.buttons[0] = p.buttons[1] = p.buttons[2] = p.buttons[3] = 1; },
     Bit(kA) | Bit(kB) | Bit(kX) | Bit(kY)},
    {"shoulders_back_start", "",
     [](PadState& p) { p.buttons[4] = p.buttons[5] = p.buttons[6] = p.buttons[7] = 1; },
     Bit(kL) | Bit(kR) | Bit(kSelect) | Bit(kStart)},
    {"unbound_button", "", [](PadState& p) { p.buttons[10] = 1; }, 0},
    {"hat_diagonal", "", [](PadState& p) { p.hats[0] = kHatBitUp | kHatBitRight; },
     Bit(kUp) | Bit(kRight)},
    {"second_hat_unbound", "", [](PadState& p) { p.hats[1] = kHatBitDown; }, 0},
    {"stick_left_and_down", "",
     [](PadState& p) {
         p.axes[0] = -20000;
         p.axes[1] = 30000;
     },
     Bit(kLeft) | Bit(kDown)},
    {"stick_inside_dead_zone", "",
     [](PadState& p) {
         // Both values must read as rest, while the -20000 of the case above must press, so the
         // default threshold lies between 16000 and 20000.
         p.axes[0] = -16000;
         p.axes[1] = 15999;
     },
     0},
    {"stick_full_range", "",
     [](PadState& p) {
         // The two ends of a signed 16-bit range; -32768 has no positive counterpart there, so its
         // size has to be compared in a wider type.
         p.axes[0] = 32767;
         p.axes[1] = -32768;
     },
     Bit(kRight) | Bit(kUp)},
    {"smaller_dead_zone", "pad_deadzone = 5000", [](PadState& p) { p.axes[0] = -6000; },
     Bit(kLeft)},
    {"other_axes_unbound", "",
     [](PadState& p) {
         p.axes[2] = 32767;
         p.axes[3] = -32768;
     },
     0},
    {"rebound_fire_and_jump", "pad_x = button0, axis2+\npad_a = button0",
     [](PadState& p) { p.buttons[0] = 1; }, Bit(kX) | Bit(kA)},
    {"rebound_trigger_axis", "pad_x = button0, axis2+", [](PadState& p) { p.axes[2] = 20000; },
     Bit(kX)},
    {"unbound_start", "pad_start = none", [](PadState& p) { p.buttons[7] = 1; }, 0},
    {"volume_on_pad", "pad_volup = button8\npad_voldown = hat0-down",
     [](PadState& p) { p.buttons[8] = 1; }, Bit(kVolUp)},
    {"handheld_buttons_as_they_are", "pad_layout = handheld",
     [](PadState& p) { p.buttons[0] = p.buttons[12] = p.buttons[17] = 1; },
     Bit(kUp) | Bit(kA) | Bit(kVolDown)},
    {"handheld_ignores_hats_sticks_and_extra_buttons", "pad_layout = handheld",
     [](PadState& p) {
         // Left on the hat and the stick would give kLeft in the common layout. Buttons 18 and 19
         // are the first two past the range this layout reads.
         p.hats[0] = kHatBitLeft;
         p.axes[0] = -32768;
         p.buttons[18] = p.buttons[19] = 1;
     },
     0},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PadCase& c, std::ostream* os)
{
    *os << c.name;
}

class PadMapping : public testing::TestWithParam<PadCase> {};

TEST_P(PadMapping, HoldsTheBoundButtons)
{
    const PadCase& c = GetParam();
    const Settings s = Parsed(c.settings);
    // The press functions index without a bounds check, so this size must cover the highest index
    // in the table: buttons[19], axes[3] and hats[1].
    PadState pad = Pad(20, 6, 2);
    c.press(pad);
    EXPECT_EQ(PadButtons(s, pad), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PadMapping, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PadCase>& p) {
                             // GoogleTest makes this part of the test's name, so case names must
                             // be unique and hold just letters, digits and underscores.
                             return std::string(p.param.name);
                         });

TEST(PadEvents, SingleInputsMatchTheWholePadView)
{
    // The event path (one input at a time, for taps) and the state path agree.
    const Settings s = DefaultSettings();
    EXPECT_EQ(PadInputButtons(s, {PadInput::kButton, 0}), Bit(kA));
    EXPECT_EQ(PadHatButtons(s, 0, kHatBitLeft | kHatBitDown), Bit(kLeft) | Bit(kDown));
    EXPECT_EQ(PadAxisButtons(s, 1, -30000), Bit(kUp));
    EXPECT_EQ(PadAxisButtons(s, 1, 100), 0u);
    PadState pad = Pad(8, 2, 1);
    // The hat is the one input off rest, so the whole-pad result must equal what the hat gives
    // alone.
    pad.hats[0] = kHatBitLeft | kHatBitDown;
    EXPECT_EQ(PadButtons(s, pad), PadHatButtons(s, 0, kHatBitLeft | kHatBitDown));
}

TEST(PadEvents, ShortPadsAreFine)
{
    // A pad with fewer buttons than the bindings name, and none at all.
    const Settings s = DefaultSettings();
    // The default bindings also name button 7, hat 0 and axes 0 and 1, which this pad lacks; they
    // must count as not held instead of being read past the end.
    PadState pad = Pad(2, 0, 0);
    pad.buttons[1] = 1;
    EXPECT_EQ(PadButtons(s, pad), Bit(kB));
    EXPECT_EQ(PadButtons(s, PadState{}), 0u);
}

}  // namespace
