// The desktop settings file: a table of good and bad files through the parser, the
// first-run file, unreadable files, the XDG paths, and the real program reading (or, when
// headless, not reading) the player's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <ostream>
#include <sstream>

#include "covert_run.h"
#include "device/settings.h"

namespace {

// Key lookup handed to the parser in place of the program's own. It holds lower-case names, so a
// row such as "KEY_X = W" passes without a warning only if the parser lower-cases a name before
// asking.
bool FakeKeyName(const std::string& name)
{
    static const std::set<std::string> known = {"z",      "q",  "w",   "space", "left ctrl",
                                                "return", "f5", "[8]", "comma"};
    return known.count(name) != 0;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on to load it. Binary mode keeps the bytes exactly as given.
void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Counts newline characters, so text after the last newline adds nothing. The load tests use it as
// a count of warnings, which works because a warning is one line ending in a newline.
int CountLines(const std::string& text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// Uses EXPECT rather than ASSERT so that one run reports every field that differs. Bindings are
// compared as ordered lists: the same keys in another order count as a difference.
void ExpectSameSettings(const Settings& a, const Settings& b)
{
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.fullscreen, b.fullscreen);
    EXPECT_EQ(a.padLayout, b.padLayout);
    EXPECT_EQ(a.padDeadzone, b.padDeadzone);
    for (int n = 0; n < kHandheldButtons; ++n) {
        EXPECT_EQ(a.keys[n], b.keys[n]) << "key_" << ButtonSettingName(n);
        EXPECT_EQ(a.pad[n], b.pad[n]) << "pad_" << ButtonSettingName(n);
    }
}

// One row of the parser table. The text is a C string and so ends at its first NUL, which is why
// the NUL byte case has a test of its own further down.
struct FileCase {
    const char* name;
    const char* text;
    // Line numbers count from 1 and must be listed in the order the parser reports them. An empty
    // list means the text must parse without a warning.
    std::vector<int> problemLines;  // one entry per expected warning
    // A plain function pointer, so the lambdas in the table must not capture; they can still read
    // Defaults because it has namespace scope.
    void (*check)(const Settings&);
};

const Settings Defaults = DefaultSettings();

// Rows pair a text with the lines that must be complained about and the settings that must result.
// The good lines around a bad one are checked too, since one bad line must not spoil its
// neighbours.
const FileCase kCases[] = {
    {"empty", "", {}, [](const Settings& s) { ExpectSameSettings(s, Defaults); }},
    {"comments_blank_crlf",
     "# comment\r\n; also a comment\r\n\r\n   \t\r\nscale = 2\r\n",
     {},
     [](const Settings& s) { EXPECT_EQ(s.scale, 2); }},
    {"byte_order_mark",
     "\xEF\xBB\xBFscale = 2\n",
     {},
     [](const Settings& s) { EXPECT_EQ(s.scale, 2); }},
    {"window",
     "scale = 3\nfullscreen = yes\n",
     {},
     [](const Settings& s) {
         EXPECT_EQ(s.scale, 3);
         EXPECT_TRUE(s.fullscreen);
     }},
    {"scale_auto_and_bool_words",
     "scale = auto\nfullscreen = Off\n",
     {},
     [](const Settings& s) {
         // "auto" is stored as 0, which is also the default scale, so here it is the empty problem
         // list that shows the word was accepted. "Off" covers a capital letter in a yes/no value.
         EXPECT_EQ(s.scale, 0);
         EXPECT_FALSE(s.fullscreen);
     }},
    {"scale_too_big", "scale = 9\n", {1}, [](const Settings& s) { EXPECT_EQ(s.scale, 0); }},
    {"scale_negative_and_words",
     "scale = -1\nfullscreen = maybe\n",
     {1, 2},
     [](const Settings& s) {
         // Refused values leave the defaults in place: -1 is not clamped and "maybe" is not taken
         // as true.
         EXPECT_EQ(s.scale, 0);
         EXPECT_FALSE(s.fullscreen);
     }},
    {"keys_rebound",
     "key_a = q, left ctrl\nKEY_X = W\nkey_start = none\nkey_l =\n",
     {},
     [](const Settings& s) {
         // A list in the file replaces the default keys instead of adding to them: the default z
         // and space are gone from this button.
         EXPECT_EQ(s.keys[kA], (std::vector<std::string>{"q", "left ctrl"}));
         EXPECT_EQ(s.keys[kX], (std::vector<std::string>{"w"}));
         // "none" and an empty value both unbind a button without a warning, unlike a list that
         // ends in a comma, which is refused in a later row.
         EXPECT_TRUE(s.keys[kStart].empty());
         EXPECT_TRUE(s.keys[kL].empty());
         // A button the text does not mention keeps its default keys.
         EXPECT_EQ(s.keys[kB], Defaults.keys[kB]);
     }},
    {"unknown_key_name_keeps_default",
     "key_a = q, nosuchkey\n",
     {1},
     [](const Settings& s) { EXPECT_EQ(s.keys[kA], Defaults.keys[kA]); }},
    {"truncated_list",
     "key_b = q,\n",
     {1},
     [](const Settings& s) { EXPECT_EQ(s.keys[kB], Defaults.keys[kB]); }},
    {"truncated_last_line",
     "scale = 2\nkey_a = spa",
     {2},
     [](const Settings& s) {
         // The last line has no newline but is still parsed. It is refused because "spa" is not a
         // known key name, and the complete line before it still counts.
         EXPECT_EQ(s.scale, 2);
         EXPECT_EQ(s.keys[kA], Defaults.keys[kA]);
     }},
    {"truncated_name", "scale = 4\nfullscr", {2}, [](const Settings& s) { EXPECT_EQ(s.scale, 4); }},
    {"pad_inputs",
     "pad_a = button3, HAT0-Up, axis2+\npad_b = axis10-\npad_y = none\npad_layout = handheld\n"
     "pad_deadzone = 8000\n",
     {},
     [](const Settings& s) {
         // The inputs keep the order of the file, and "HAT0-Up" shows that case is ignored. The
         // sign after an axis number picks the direction, so "axis2+" becomes kAxisPlus with index
         // 2.
         EXPECT_EQ(s.pad[kA],
                   (std::vector<PadInput>{
                       {PadInput::kButton, 3}, {PadInput::kHatUp, 0}, {PadInput::kAxisPlus, 2}}));
         // The index may have two digits: "axis10-" is axis 10 in the minus direction, not axis 1
         // with something left over.
         EXPECT_EQ(s.pad[kB], (std::vector<PadInput>{{PadInput::kAxisMinus, 10}}));
         EXPECT_TRUE(s.pad[kY].empty());
         EXPECT_EQ(s.padLayout, PadLayout::kHandheld);
         EXPECT_EQ(s.padDeadzone, 8000);
     }},
    {"bad_pad_inputs",
     "pad_a = button\npad_b = axis2\npad_x = hat0-middle\npad_l = button3 button4\n"
     "pad_layout = keyboard\npad_deadzone = 40000\n",
     {1, 2, 3, 4, 5, 6},
     [](const Settings& s) {
         // The four refused bindings are a button without a number, an axis without a direction,
         // an unknown hat direction, and two inputs with no comma between them. Each leaves that
         // button's default list untouched.
         EXPECT_EQ(s.pad[kA], Defaults.pad[kA]);
         EXPECT_EQ(s.pad[kB], Defaults.pad[kB]);
         EXPECT_EQ(s.pad[kX], Defaults.pad[kX]);
         EXPECT_EQ(s.pad[kL], Defaults.pad[kL]);
         EXPECT_EQ(s.padLayout, PadLayout::kCommon);
         // 40000 is out of range and falls back to the default; it is not cut down to the nearest
         // allowed value.
         EXPECT_EQ(s.padDeadzone, Defaults.padDeadzone);
     }},
    {"unknown_settings",
     "volume = 3\nkey_jump = z\npad_fire = button1\nscale = 2\n",
     {1, 2, 3},
     [](const Settings& s) { EXPECT_EQ(s.scale, 2); }},
    {"no_equals_sign",
     "scale 3\nfullscreen = yes\n",
     {1},
     [](const Settings& s) {
         // The line without an equals sign is dropped whole, so the 3 in it never reaches scale,
         // and parsing goes on with the next line.
         EXPECT_EQ(s.scale, 0);
         EXPECT_TRUE(s.fullscreen);
     }},
    {"repeated_setting_last_wins",
     "scale = 2\nscale = 3\n",
     {2},
     [](const Settings& s) { EXPECT_EQ(s.scale, 3); }},
    {"binary_garbage_between_good_lines",
     "scale = 5\n\x7f"
     "ELF\x02\x01\x01\x03 = 3\nfullscreen = 1\n",
     {2},
     [](const Settings& s) {
         // The literal is split after \x7f because a hex escape takes in all the hex digits that
         // follow it, and the E of "ELF" would be read as one. The garbage line does contain an
         // equals sign, so it has to be refused for its name.
         EXPECT_EQ(s.scale, 5);
         EXPECT_TRUE(s.fullscreen);
     }},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsFileCase : public testing::TestWithParam<FileCase> {};

// Runs once per table row. The problem list is compared as a whole, so a missing, extra or
// misordered warning fails even when the resulting settings are right.
TEST_P(SettingsFileCase, ParsesWithOneProblemPerBadLine)
{
    const FileCase& c = GetParam();
    std::vector<SettingsProblem> problems;
    const Settings s = ParseSettings(c.text, FakeKeyName, problems);
    std::vector<int> lines;
    for (const SettingsProblem& p : problems) {
        lines.push_back(p.line);
        // A message must stay on one line, or the tests that count lines on standard error would
        // count one warning as several.
        EXPECT_EQ(p.message.find('\n'), std::string::npos);
    }
    EXPECT_EQ(lines, c.problemLines);
    c.check(s);
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, SettingsFileCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FileCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(SettingsParse, NulByteInsideALineIsOneProblem)
{
    static const char raw[] = "scale = 2\nkey_a = z\0q\nfullscreen = yes\n";
    const std::string text(raw, sizeof raw - 1);
    std::vector<SettingsProblem> problems;
    const Settings s = ParseSettings(text, FakeKeyName, problems);
    // ASSERT, because the next line indexes the first problem and must not run on an empty list.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_EQ(s.scale, 2);
    EXPECT_TRUE(s.fullscreen);
    // Neither z nor q is bound, though both are known names: the NUL makes the whole line bad, not
    // just the part after it.
    EXPECT_EQ(s.keys[kA], Defaults.keys[kA]);
}

TEST(SettingsParse, ProblemNamesTheValueAndTheDefault)
{
    std::vector<SettingsProblem> problems;
    // The returned settings are ignored here; what matters is that a message quotes the offending
    // value and tells the player which default is used instead.
    ParseSettings("key_a = q, nosuchkey\nscale = 12\n", FakeKeyName, problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].message.find("'nosuchkey'"), std::string::npos) << problems[0].message;
    // The default is shown as the list a player could type, here z and space for key_a. The faulty
    // line's other name, q, is valid but is not kept.
    EXPECT_NE(problems[0].message.find("z, space"), std::string::npos) << problems[0].message;
    EXPECT_NE(problems[1].message.find("'12'"), std::string::npos) << problems[1].message;
    EXPECT_NE(problems[1].message.find("default 0"), std::string::npos) << problems[1].message;
}

TEST(SettingsParse, DefaultTextReadsBackAsTheDefaults)
{
    // Every name in the written file must be one the real key table knows, so accept them all.
    std::vector<SettingsProblem> problems;
    // Guards against the written text and the parser drifting apart: a setting added to one but
    // not the other, or a default spelled in a way the parser refuses, shows up here.
    const Settings s = ParseSettings(
        DefaultSettingsText(), [](const std::string&) { return true; }, problems);
    EXPECT_TRUE(problems.empty());
    ExpectSameSettings(s, Defaults);
    // The handheld's 18 buttons all appear, for the keyboard and the pad.
    const std::string text = DefaultSettingsText();
    // The newline at the front of the search text ties the match to the start of a line, so a
    // setting that appears only inside a comment does not count.
    for (int n = 0; n < kHandheldButtons; ++n) {
        EXPECT_NE(text.find("\nkey_" + std::string(ButtonSettingName(n)) + " = "),
                  std::string::npos);
        EXPECT_NE(text.find("\npad_" + std::string(ButtonSettingName(n)) + " = "),
                  std::string::npos);
    }
}

// The expected bindings are spelled out instead of being derived, so changing a default in the
// program fails here until this list is changed too.
TEST(SettingsParse, DefaultBindingsMatchTheControlsTable)
{
    EXPECT_EQ(Defaults.keys[kA], (std::vector<std::string>{"z", "space"}));
    EXPECT_EQ(Defaults.keys[kX], (std::vector<std::string>{"x", "left ctrl"}));
    EXPECT_EQ(Defaults.keys[kStart], (std::vector<std::string>{"return", "enter"}));
    EXPECT_EQ(Defaults.keys[kSelect], (std::vector<std::string>{"tab", "right shift"}));
    EXPECT_EQ(Defaults.keys[kVolUp], (std::vector<std::string>{"+", "=", "[+]"}));
    // Left has two inputs, hat 0 and the minus direction of axis 0, so either one works without
    // editing the file.
    EXPECT_EQ(Defaults.pad[kLeft],
              (std::vector<PadInput>{{PadInput::kHatLeft, 0}, {PadInput::kAxisMinus, 0}}));
    EXPECT_EQ(Defaults.pad[kA], (std::vector<PadInput>{{PadInput::kButton, 0}}));
    EXPECT_EQ(Defaults.pad[kStart], (std::vector<PadInput>{{PadInput::kButton, 7}}));
    EXPECT_EQ(Defaults.padLayout, PadLayout::kCommon);
}

TEST(SettingsParse, PadInputNamesRoundTrip)
{
    // Includes the highest index accepted for each kind: button 63, axis 31 and hat 7. The refused
    // names below start one past these, with button64, axis32+ and hat8-up.
    const PadInput inputs[] = {{PadInput::kButton, 0},    {PadInput::kButton, 63},
                               {PadInput::kAxisMinus, 1}, {PadInput::kAxisPlus, 31},
                               {PadInput::kHatUp, 0},     {PadInput::kHatDown, 7},
                               {PadInput::kHatLeft, 1},   {PadInput::kHatRight, 2}};
    for (const PadInput& p : inputs) {
        PadInput back;
        // ASSERT, because the value in back means nothing unless the parse succeeded.
        ASSERT_TRUE(ParsePadInput(PadInputName(p), back)) << PadInputName(p);
        EXPECT_EQ(back, p) << PadInputName(p);
    }
    PadInput out;
    for (const char* bad :
         {"button64", "axis32+", "hat8-up", "axis+", "hat-up", "btn1", "button-1", ""})
        EXPECT_FALSE(ParsePadInput(bad, out)) << bad;
}

// LoadSettings writes to standard error; these capture it.
TEST(SettingsLoad, FirstRunWritesTheDefaultFileQuietly)
{
    // Several levels of this path do not exist yet, so the load has to create the whole chain of
    // directories before it can write the file.
    const std::string path = TestTempDir() + "/deep/er/covert/settings.ini";
    testing::internal::CaptureStderr();
    const Settings s = LoadSettings(path, FakeKeyName);
    // A missing file is the normal first run and must not be reported as a problem.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ExpectSameSettings(s, Defaults);
    EXPECT_EQ(ReadFile(path), DefaultSettingsText());
}

TEST(SettingsLoad, UnreadableFileWarnsOnceAndUsesDefaults)
{
    const std::string path = TestTempDir() + "/settings.ini";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // a directory cannot be read as a file
    testing::internal::CaptureStderr();
    const Settings s = LoadSettings(path, FakeKeyName);
    const std::string err = testing::internal::GetCapturedStderr();
    // One line in total: failing to read must not be followed by a second warning, such as one
    // from trying to write the default file over it.
    EXPECT_EQ(CountLines(err), 1) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    ExpectSameSettings(s, Defaults);
}

TEST(SettingsLoad, AFifoIsNotWaitedOn)
{
    // Loaded in a child that an alarm ends, so a load that blocks fails the test
    // instead of hanging it.
    const std::string dir = TestTempDir();
    const std::string path = dir + "/settings.ini";
    const std::string errPath = dir + "/stderr.txt";
    // Opening a FIFO for reading normally waits until some process opens it for writing, and
    // nothing here does.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGALRM ends the process, so a blocked child is gone after 20
        // seconds and the parent's waitpid returns.
        alarm(20);
        // The child's messages go to a file that the parent can read once the child has ended.
        // Exit code 3 marks a failed redirection, to tell it from a wrong result.
        if (!freopen(errPath.c_str(), "w", stderr))
            _exit(3);
        const Settings s = LoadSettings(path, FakeKeyName);
        // _exit does not flush the stdio streams, so the message has to be pushed out first. _exit
        // itself keeps the child from running the exit handlers it inherited from the test
        // program.
        std::fflush(stderr);
        _exit(s.scale == Defaults.scale && s.keys[kA] == Defaults.keys[kA] ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False when a signal ended the child, which is how the alarm shows; only after this check is
    // the exit code meaningful.
    ASSERT_TRUE(WIFEXITED(status))
        << "the load blocked on the FIFO (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string err = ReadFile(errPath);
    EXPECT_EQ(err, "covert: " + path + ": not a regular file; using the default settings\n");
}

TEST(SettingsLoad, DirectoryThatCannotBeMadeWarnsOnce)
{
    const std::string dir = TestTempDir();
    // A plain file holds the directory's name, so the directory cannot be made and the settings
    // file cannot be written either. That must still give a single warning.
    WriteAll(dir + "/covert", "a file where the directory should be");
    testing::internal::CaptureStderr();
    const Settings s = LoadSettings(dir + "/covert/settings.ini", FakeKeyName);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountLines(err), 1) << err;
    ExpectSameSettings(s, Defaults);
}

TEST(SettingsLoad, EachBadLineIsNamedByFileAndLine)
{
    const std::string path = TestTempDir() + "/settings.ini";
    WriteAll(path, "scale = 2\nscale = 99\n# fine\nfrobnicate = 1\nfullscreen = yes\n");
    testing::internal::CaptureStderr();
    const Settings s = LoadSettings(path, FakeKeyName);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountLines(err), 2) << err;
    EXPECT_NE(err.find("covert: " + path + ":2: "), std::string::npos) << err;
    EXPECT_NE(err.find("covert: " + path + ":4: "), std::string::npos) << err;
    EXPECT_EQ(s.scale, 0);
    EXPECT_TRUE(s.fullscreen);
}

TEST(SettingsLoad, AFileOfGarbageGivesAFewLinesNotHundreds)
{
    const std::string path = TestTempDir() + "/settings.ini";
    std::string garbage;
    for (int i = 0; i < 300; ++i)
        garbage += "\x01\x02 garbage line without an equals sign\n";
    WriteAll(path, garbage);
    testing::internal::CaptureStderr();
    const Settings s = LoadSettings(path, FakeKeyName);
    const std::string err = testing::internal::GetCapturedStderr();
    // Five warnings are printed in full and a sixth line sums up the rest: 300 bad lines less 5
    // gives the "295 more" looked for below.
    EXPECT_LE(CountLines(err), 6) << err;
    EXPECT_NE(err.find("295 more"), std::string::npos) << err;
    ExpectSameSettings(s, Defaults);
}

// The environment for one lookup and the two paths expected from it. A null pointer means the
// variable is unset, which is a different case from an empty string.
struct PathCase {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    const char* settings;
    const char* screenshots;
};

TEST(SettingsPaths, FollowXdgThenHome)
{
    // A relative or empty XDG value is treated as if it were unset, and the path is built from
    // HOME. With neither variable to go on, both paths are empty strings.
    const PathCase cases[] = {
        {"/x/cfg", "/home/p", "/x/cfg/covert/settings.ini", "/x/cfg/covert/screenshots"},
        {nullptr, "/home/p", "/home/p/.config/covert/settings.ini",
         "/home/p/.local/share/covert/screenshots"},
        {"relative/dir", "/home/p", "/home/p/.config/covert/settings.ini",
         "/home/p/.local/share/covert/screenshots"},
        {"", "/home/p", "/home/p/.config/covert/settings.ini",
         "/home/p/.local/share/covert/screenshots"},
        {nullptr, nullptr, "", ""},
    };
    const char* savedHome = std::getenv("HOME");
    // Copied before the loop because the pointer from getenv may no longer be valid once setenv or
    // unsetenv changes the variable.
    const std::string home = savedHome ? savedHome : "";
    for (const PathCase& c : cases) {
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            if (c.xdg)
                setenv(var, c.xdg, 1);
            else
                unsetenv(var);
        }
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(SettingsPath(), c.settings) << (c.xdg ? c.xdg : "(unset)");
        // XDG_DATA_HOME gets the same value in this table.
        const std::string expectShots =
            c.xdg && c.xdg[0] == '/' ? std::string(c.xdg) + "/covert/screenshots" : c.screenshots;
        EXPECT_EQ(ScreenshotDir(), expectShots);
    }
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    // If HOME was unset at the start there is nothing to put back, as the last case has already
    // unset it.
    if (savedHome)
        setenv("HOME", home.c_str(), 1);
}

// The real program: windowed on SDL's dummy video driver, so it reads the player's file.
std::vector<std::string> Env(const std::string& config)
{
    // Both XDG variables point inside the directory given, so the program under test reads and
    // writes there and not in the folders of whoever runs the tests.
    return {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME='" + config + "'",
            "XDG_DATA_HOME='" + config + "/share'"};
}

TEST(SettingsProgram, BadFileStillStartsAndSaysSoOncePerLine)
{
    // MakeDataDir empties the test's directory, so everything else goes inside its result.
    // The built data, so that the only warnings are the settings file's.
    const std::string data = MakeDataDir(true);
    const std::string config = data + "/cfg";
    ASSERT_EQ(mkdir(config.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((config + "/covert").c_str(), 0755), 0);
    const std::string path = config + "/covert/settings.ini";
    WriteAll(path, "scale = 2\nkey_a = z, no such key\nfullscreen = sometimes\n");
    const RunResult r = RunCovertRaw({"--frames", "3", "--data", data}, Env(config));
    // Bad settings are not fatal: the program runs its three frames and exits with success.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountLines(r.err), 2) << r.err;
    EXPECT_NE(r.err.find(path + ":2: unknown key name 'no such key'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(path + ":3: "), std::string::npos) << r.err;
}

TEST(SettingsProgram, DefaultKeyNamesAreAllKnownToSdl)
{
    // A fresh file written by the program itself reads back without a single warning.
    const std::string data = MakeDataDir(true);
    const std::string config = data + "/cfg";
    // The configuration directory does not exist yet, so this run has to create it along with the
    // file. The second run then reads that file, putting the default names through the program's
    // real key lookup.
    const RunResult first = RunCovertRaw({"--frames", "2", "--data", data}, Env(config));
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(ReadFile(config + "/covert/settings.ini"), DefaultSettingsText());
    const RunResult second = RunCovertRaw({"--frames", "2", "--data", data}, Env(config));
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
}

TEST(SettingsProgram, TheFunctionKeysTheFileNamesAreThoseTheProgramKnows)
{
    // The first-run file says "f1 to fN": each of those binds without a warning, and
    // the next one is unknown.
    const std::string text = DefaultSettingsText();
    const size_t at = text.find("f1 to f");
    ASSERT_NE(at, std::string::npos) << text;
    // The offset 7 is the length of "f1 to f", so atoi starts at the number and stops at the first
    // character after it. If the text said "f1 to f12", last would be 12.
    const int last = std::atoi(text.c_str() + at + 7);
    const std::string data = MakeDataDir(true);
    const std::string config = data + "/cfg";
    ASSERT_EQ(system(("mkdir -p '" + config + "/covert'").c_str()), 0);
    const std::string path = config + "/covert/settings.ini";
    // With last at 12 this builds one line binding f1 up to f12, and the second line asks for f13.
    std::string keys = "key_y = ";
    for (int n = 1; n <= last; ++n)
        keys += (n > 1 ? ", f" : "f") + std::to_string(n);
    WriteAll(path, keys + "\nkey_l = f" + std::to_string(last + 1) + "\n");
    const RunResult r = RunCovertRaw({"--frames", "2", "--data", data}, Env(config));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(path + ":2: unknown key name 'f" + std::to_string(last + 1) + "'"),
              std::string::npos)
        << r.err;
}

TEST(SettingsProgram, HeadlessRunsNeverTouchTheFile)
{
    const std::string data = MakeDataDir(true);
    const std::string config = data + "/cfg";
    // Missing: not created.
    RunResult r = RunCovertRaw({"--headless", "--frames", "2", "--data", data}, Env(config));
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st;
    // Even the directory must be absent after the run, so a headless start leaves nothing behind
    // in the player's configuration.
    EXPECT_NE(stat(config.c_str(), &st), 0);
    // Present and bad: not read, so no warning.
    ASSERT_EQ(system(("mkdir -p '" + config + "/covert'").c_str()), 0);
    // A windowed run would warn about this value, so silence from the headless run shows that the
    // file was not read.
    WriteAll(config + "/covert/settings.ini", "scale = banana\n");
    r = RunCovertRaw({"--headless", "--frames", "2", "--data", data}, Env(config));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
