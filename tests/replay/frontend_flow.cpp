// The front end's roads driven through the real program with button scripts: the attract
// sequence and its timings, every menu item, START from anywhere, the idle fallback and
// the end of the program after the credits.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "covert_run.h"

namespace {

// Audio calls of one kind ("music", "effect", "speech") with the pass that made them.
std::vector<std::pair<long long, long long>> Events(const RunResult& r, const std::string& kind)
{
    std::vector<std::pair<long long, long long>> out;
    const std::string prefix = "[\"" + kind + "\",";
    for (const TraceLine& line : r.trace)
        for (const std::string& e : JsonElements(line.Raw("events"))) {
            std::string compact;
            for (char c : e)
                if (c != ' ')
                    compact += c;
            if (compact.rfind(prefix, 0) == 0)
                out.push_back(
                    {line.Int("FrameCounter"), std::stoll(compact.substr(prefix.size()))});
        }
    return out;
}

// Passes in which `scene` was the one drawn (the scene current before the pass).
int DrawnFrames(const RunResult& r, long long scene, long long fromPass, long long toPass)
{
    int n = 0;
    for (long long p = fromPass; p <= toPass && p < static_cast<long long>(r.trace.size()); ++p) {
        const long long shown = p == 0 ? 0 : r.trace[p - 1].Int("CurrentScene");
        n += shown == scene;
    }
    return n;
}

std::string Poll(long long pass, const std::string& buttons)
{
    return std::to_string(pass) + " " + buttons + "\n";
}

RunResult RunFrames(long long frames, const std::string& script)
{
    RunResult r = RunCovert({"--frames", std::to_string(frames)}, script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(static_cast<long long>(r.trace.size()), frames);
    return r;
}

// With no input the menu is first drawn in pass 957 (entered in pass 956).
constexpr long long kMenuEntered = 956;

// A script that, from the menu, selects `item` by pressing RIGHT and then chooses it with
// A. Returns the pass whose logic sees the choice.
long long ChooseItem(int item, std::string& script, long long firstPoll = kMenuEntered + 4)
{
    long long poll = firstPoll;
    for (int i = 0; i < item; ++i, poll += 2)
        script += Poll(poll, "RIGHT");
    script += Poll(poll, "A");
    return poll + 1;
}

TEST(FrontendFlow, AttractSequenceTimingsWithoutInput)
{
    const RunResult r = RunFrames(2800, "");
    const std::vector<SceneEntered> expected = {
        {26, 0},   {52, 1},   {203, 2},  {304, 3},  {555, 4},  {956, 8},
        {1856, 1}, {2007, 2}, {2108, 3}, {2359, 4}, {2760, 8},
    };
    EXPECT_EQ(SceneEntries(r), expected);
    EXPECT_EQ(DrawnFrames(r, 0, 0, 52), 27 + 26);
    EXPECT_EQ(r.trace[26].Int("NextScene"), 1);  // the second entry of scene 0 loads its next
    EXPECT_EQ(r.trace[25].Int("NextScene"), 0);
    EXPECT_EQ(DrawnFrames(r, 2, 0, 400), 101);
    EXPECT_EQ(DrawnFrames(r, 1, 0, 1000), 151);
    EXPECT_EQ(DrawnFrames(r, 4, 0, 1000), 401);
    // The idle menu: 900 frames of input handling, then back to the second splash.
    EXPECT_EQ(DrawnFrames(r, 8, 957, 1900), 900);
    EXPECT_EQ(r.trace[1855].Int("MenuIdleCounter"), 899);
    EXPECT_EQ(r.trace[1856].Int("MenuIdleCounter"), 0);
    // Music switches only when the track differs: 2 starts 0, 3 and 4 keep it, 8 plays 1,
    // 1 pauses; the double entry of scene 0 leaves the silence alone.
    const std::vector<std::pair<long long, long long>> music = {
        {203, 0}, {956, 1}, {1856, 128}, {2007, 0}, {2760, 1}};
    EXPECT_EQ(Events(r, "music"), music);
}

TEST(FrontendFlow, FreshPressSkipsSplashesButAHeldButtonDoesNot)
{
    // A press in scene 0's first frame advances it (T = 105); holding A on into the next
    // scene never advances that one, and a second button pressed while A is held does not
    // count either.
    const std::string script = "0-120 A\n" + Poll(60, "B") + Poll(61, "B");
    const RunResult r = RunFrames(200, script);
    const std::vector<SceneEntered> entries = SceneEntries(r);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], (SceneEntered{1, 0}));   // counter 1 in pass 1
    EXPECT_EQ(entries[1], (SceneEntered{27, 1}));  // the second scene 0 runs its full 26 frames
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[2], (SceneEntered{178, 2}));  // and scene 1 its full 151
}

TEST(FrontendFlow, QuitGameLeadsThroughTheCreditsToTheEnd)
{
    std::string script = Poll(kMenuEntered + 4, "LEFT");  // New Game wraps round to Quit Game
    script += Poll(kMenuEntered + 14, "A");               // choice seen in pass 971
    script += Poll(1058, "A");                            // credits timer 64: still ignored
    script += Poll(1100, "A");                            // credits -> closing picture
    script += Poll(1200, "A");                            // closing picture left: the program ends
    RunResult r = RunCovert({"--frames", "5000"}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<SceneEntered> expected = {{26, 0},  {52, 1},  {203, 2},  {304, 3},
                                                {555, 4}, {956, 8}, {995, 14}, {1101, 15}};
    EXPECT_EQ(SceneEntries(r), expected);
    ASSERT_EQ(r.trace.size(), 1202u);  // the pass that ends is still completed and traced
    EXPECT_EQ(r.trace.back().Int("RunningFlag"), 0);
    EXPECT_EQ(r.trace.back().Int("CurrentScene"), 15);
    EXPECT_EQ(r.trace[1200].Int("RunningFlag"), 1);
    EXPECT_EQ(r.trace[961].Int("MenuSelection"), 5);
    // The choice: 25-frame countdown, entered 24 frames later.
    EXPECT_EQ(r.trace[971].Int("TransitionCountdown"), 24);
    EXPECT_EQ(r.trace[994].Int("TransitionCountdown"), 1);
    EXPECT_EQ(r.trace[971].Int("NextScene"), 14);
    EXPECT_EQ(r.trace[971].Int("MenuSelection"), 0);
    EXPECT_EQ(r.trace[971].Int("LevelNumber"), 0);
    const std::vector<std::pair<long long, long long>> speech = {{971, 5}};
    EXPECT_EQ(Events(r, "speech"), speech);
    const std::vector<std::pair<long long, long long>> music = {
        {203, 0}, {956, 1}, {995, 3}, {1101, 7}};
    EXPECT_EQ(Events(r, "music"), music);
    const std::vector<std::pair<long long, long long>> effects = {{961, 1}};
    EXPECT_EQ(Events(r, "effect"), effects);
}

// Every menu item: where the choice leads and where the road returns.
struct ItemCase {
    int item;
    long long scene;              // entered 24 frames after the choice
    long long level;              // LevelNumber after the choice
    long long pressAfter;         // frames after entering `scene` at which A is pressed; 0 none
    std::vector<long long> road;  // the scenes entered after `scene`
};

class MenuItemRoad : public ::testing::TestWithParam<ItemCase> {};

TEST_P(MenuItemRoad, ChoiceEntersItsSceneAndReturns)
{
    const ItemCase& k = GetParam();
    std::string script;
    const long long choice = ChooseItem(k.item, script);
    const long long entered = choice + 24;
    if (k.pressAfter)
        script += Poll(entered + k.pressAfter - 1, "A");  // seen in pass entered + pressAfter
    const RunResult r = RunFrames(entered + 500, script);
    EXPECT_EQ(r.trace[choice].Int("NextScene"), k.scene);
    EXPECT_EQ(r.trace[choice].Int("LevelNumber"), k.level);
    std::vector<SceneEntered> entries = SceneEntries(r);
    std::vector<long long> after;
    bool seen = false;
    for (const SceneEntered& e : entries) {
        if (e.pass == entered && e.scene == k.scene)
            seen = true;
        else if (seen)
            after.push_back(e.scene);
    }
    EXPECT_TRUE(seen) << "scene " << k.scene << " not entered in pass " << entered;
    after.resize(std::min(after.size(), k.road.size()));
    EXPECT_EQ(after, k.road);
    // Only the choice speaks before the item's scene (gameplay may speak later).
    std::vector<std::pair<long long, long long>> speech;
    for (const auto& e : Events(r, "speech"))
        if (e.first <= entered)
            speech.push_back(e);
    const std::vector<std::pair<long long, long long>> expected = {{choice, k.item}};
    EXPECT_EQ(speech, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, MenuItemRoad,
    ::testing::Values(ItemCase{0, 9, 1, 0, {16}},    // New Game: after 26 frames, gameplay
                      ItemCase{1, 10, 0, 70, {8}},   // Load Game: back on a press
                      ItemCase{3, 12, 0, 0, {16}},   // Tutorial: training level 0
                      ItemCase{4, 13, 0, 65, {8}}),  // Options: first press that counts
    [](const ::testing::TestParamInfo<ItemCase>& p) {
        return "Item" + std::to_string(p.param.item);
    });

TEST(FrontendFlow, PictureScenesBeforeGameplayLastTheirTimeout)
{
    // New Game: scene 9 drawn 26 frames; Tutorial: scene 12 drawn 21; gameplay plays music 9.
    struct Case {
        int item;
        long long scene;
        int frames;
        long long music;
    };
    for (const Case& k : {Case{0, 9, 26, 128}, Case{3, 12, 21, 9}}) {
        std::string script;
        const long long entered = ChooseItem(k.item, script) + 24;
        const RunResult r = RunFrames(entered + 40, script);
        EXPECT_EQ(DrawnFrames(r, k.scene, entered, entered + 40), k.frames) << "scene " << k.scene;
        EXPECT_EQ(r.trace[entered + k.frames].Int("CurrentScene"), 16);
        EXPECT_EQ(r.trace[entered].Int("CurrentMusic"), k.music);
        EXPECT_EQ(r.trace[entered + k.frames].Int("CurrentMusic"), 9);
    }
}

TEST(FrontendFlow, SceneWithoutTimeoutIgnoresPressesForItsFirst64Frames)
{
    // Options (scene 13, T = 0): a press seen at timer 64 does nothing, one at 65 returns.
    for (const long long after : {64LL, 65LL}) {
        std::string script;
        const long long entered = ChooseItem(4, script) + 24;
        script += Poll(entered + after - 1, "A");
        const RunResult r = RunFrames(entered + 200, script);
        const long long pass = entered + after;
        EXPECT_EQ(r.trace[pass].Int("CurrentScene"), after == 65 ? 8 : 13)
            << "press at timer " << after;
        EXPECT_EQ(r.trace[entered + 199].Int("CurrentScene"), after == 65 ? 8 : 13);
    }
}

TEST(FrontendFlow, BriefingPagesTurnOnFreshPressesAfterTheSlideIn)
{
    std::string script;
    const long long entered = ChooseItem(2, script) + 24;
    script += Poll(entered + 9, "A");  // during the slide-in: ignored
    script += Poll(entered + 50, "A") + Poll(entered + 51, "A") +
              Poll(entered + 52, "A");  // held: one page
    script += Poll(entered + 60, "B");
    script += Poll(entered + 70, "X");  // the third page is dismissed
    script += Poll(entered + 80, "A");  // the title picture moves on at a press
    const RunResult r = RunFrames(entered + 200, script);
    EXPECT_EQ(r.trace[entered].Int("CurrentScene"), 11);
    EXPECT_EQ(r.trace[entered + 10].Int("BriefingPage"), 0);
    EXPECT_EQ(r.trace[entered + 51].Int("BriefingPage"), 1);
    EXPECT_EQ(r.trace[entered + 53].Int("BriefingPage"), 1);
    EXPECT_EQ(r.trace[entered + 61].Int("BriefingPage"), 2);
    EXPECT_EQ(r.trace[entered + 71].Int("BriefingPage"), 3);
    EXPECT_EQ(r.trace[entered + 71].Int("CurrentScene"), 4);  // left in the same frame
    EXPECT_EQ(r.trace[entered + 81].Int("CurrentScene"), 8);
    const std::vector<std::pair<long long, long long>> effects = {
        {entered + 51, 1}, {entered + 61, 1}, {entered + 71, 1}};
    std::vector<std::pair<long long, long long>> pageEffects;
    for (const auto& e : Events(r, "effect"))
        if (e.first > entered)
            pageEffects.push_back(e);
    EXPECT_EQ(pageEffects, effects);

    // Re-entering starts at page 0 again.
    std::string again = script;
    const long long second = ChooseItem(2, again, entered + 90) + 24;
    const RunResult r2 = RunFrames(second + 60, again);
    EXPECT_EQ(r2.trace[second].Int("CurrentScene"), 11);
    EXPECT_EQ(r2.trace[second].Int("BriefingPage"), 3);  // as left, until the slide-in runs
    EXPECT_EQ(r2.trace[second + 1].Int("BriefingPage"), 0);
}

TEST(FrontendFlow, MenuSelectionMovesWrapAndIgnoreHeldDirections)
{
    std::string script;
    script += Poll(960, "LEFT") + Poll(961, "LEFT") + Poll(962, "LEFT");  // held: one move, 0 -> 5
    script += Poll(970, "RIGHT");                                         // 5 -> 0
    script += Poll(980, "UP") + Poll(990, "DOWNRIGHT");                   // no move
    script += Poll(1000, "RIGHT") + Poll(1001, "LEFT");                   // 1, then back to 0
    const RunResult r = RunFrames(1010, script);
    EXPECT_EQ(r.trace[961].Int("MenuSelection"), 5);
    EXPECT_EQ(r.trace[964].Int("MenuSelection"), 5);
    EXPECT_EQ(r.trace[971].Int("MenuSelection"), 0);
    EXPECT_EQ(r.trace[995].Int("MenuSelection"), 0);
    EXPECT_EQ(r.trace[1001].Int("MenuSelection"), 1);
    EXPECT_EQ(r.trace[1002].Int("MenuSelection"), 0);
    const std::vector<std::pair<long long, long long>> effects = {
        {961, 1}, {971, 1}, {1001, 1}, {1002, 1}};
    EXPECT_EQ(Events(r, "effect"), effects);
}

TEST(FrontendFlow, ChoiceFrameRulesForAAndBAndDirections)
{
    // A and B in one frame make one choice; RIGHT in the choice frame moves the freshly
    // reset selection to 1; holding A into the countdown chooses nothing more.
    std::string script;
    script += Poll(960, "RIGHT") + Poll(962, "RIGHT");  // Briefing selected
    script += Poll(970, "A+B+RIGHT");
    script += "971-990 A\n";
    const RunResult r = RunFrames(1000, script);
    EXPECT_EQ(r.trace[971].Int("NextScene"), 11);
    EXPECT_EQ(r.trace[971].Int("MenuSelection"), 1);
    EXPECT_EQ(r.trace[971].Int("LevelNumber"), 0);
    const std::vector<std::pair<long long, long long>> speech = {{971, 2}};
    EXPECT_EQ(Events(r, "speech"), speech);
    EXPECT_EQ(r.trace[995].Int("CurrentScene"), 11);
}

TEST(FrontendFlow, IdleCountSurvivesVisitsStartAndOtherButtons)
{
    // A move at pass 1001 restarts the count; X and START do not clear it, START's
    // re-entry frame counts no input; the fallback keeps the selection.
    std::string script = Poll(1000, "RIGHT") + Poll(1100, "X") + Poll(1200, "START");
    const RunResult r = RunFrames(2900, script);
    std::vector<SceneEntered> entries = SceneEntries(r);
    std::vector<SceneEntered> menuOn;
    for (const SceneEntered& e : entries)
        if (e.pass > kMenuEntered)
            menuOn.push_back(e);
    const std::vector<SceneEntered> expected = {{1202, 8}, {1901, 1}, {2052, 2},
                                                {2153, 3}, {2404, 4}, {2805, 8}};
    EXPECT_EQ(menuOn, expected);
    EXPECT_EQ(r.trace[1202].Int("MenuIdleCounter"), 201);
    EXPECT_EQ(r.trace[2805].Int("MenuSelection"), 1);
    // The count goes on across visits: the menu entered at 2805 starts from 0 (reset by
    // the fallback) and is not cleared by entering.
    EXPECT_EQ(r.trace[2899].Int("MenuIdleCounter"), 94);
}

TEST(FrontendFlow, IdleCountCarriesOverAfterReturningFromABranch)
{
    // Load Game and back: the count stopped during the branch and goes on from where the
    // choice reset it, so the fallback comes 900 counted frames after the choice.
    std::string script;
    const long long choice = ChooseItem(1, script);  // count reset in the choice frame
    const long long entered = choice + 24;
    script += Poll(entered + 69, "A");  // back to the menu in entered + 70
    const RunResult r = RunFrames(entered + 1000, script);
    const long long back = entered + 70;
    EXPECT_EQ(r.trace[back].Int("CurrentScene"), 8);
    EXPECT_EQ(r.trace[back].Int("MenuIdleCounter"), 1);  // 1 from the choice frame, kept
    EXPECT_EQ(r.trace[back + 1].Int("MenuIdleCounter"), 2);
    EXPECT_EQ(r.trace[back + 899].Int("CurrentScene"), 1);
    EXPECT_EQ(r.trace[back + 1].Int("MenuSelection"), 0);  // New Game again after a branch
}

TEST(FrontendFlow, StartLeadsToTheMenuFromAnywhere)
{
    using Calls = std::vector<std::pair<long long, long long>>;
    struct Case {
        const char* name;
        std::string script;
        long long startSeen;                // the pass whose logic sees START
        std::vector<SceneEntered> entries;  // scene entries from startSeen on
        Calls music;                        // music calls from startSeen on
    };
    std::string quit;
    ChooseItem(5, quit);  // the credits are entered in pass 995
    const Case cases[] = {
        // Scene 1 (T = 130): START is a fresh press, so scene 2 first, then the menu.
        {"second splash", Poll(99, "START"), 100, {{100, 2}, {101, 8}}, {{100, 0}, {101, 1}}},
        // During a choice's countdown: the choice is dropped, the menu's music goes on.
        {"menu countdown", Poll(964, "A") + Poll(970, "START"), 971, {{972, 8}}, {}},
        // The menu at rest: entered afresh.
        {"menu", Poll(980, "START"), 981, {{982, 8}}, {}},
        // Closing picture within its first 64 frames: back to the menu.
        {"closing early",
         quit + Poll(1100, "A") + Poll(1120, "START"),
         1121,
         {{1122, 8}},
         {{1122, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const RunResult r = RunFrames(k.startSeen + 100, k.script);
        std::vector<SceneEntered> from;
        for (const SceneEntered& e : SceneEntries(r))
            if (e.pass >= k.startSeen)
                from.push_back(e);
        EXPECT_EQ(from, k.entries);
        Calls music;
        for (const auto& m : Events(r, "music"))
            if (m.first >= k.startSeen)
                music.push_back(m);
        EXPECT_EQ(music, k.music);
    }
    // START in the closing picture after 64 frames ends the program.
    std::string late = quit + Poll(1100, "A") + Poll(1200, "START");
    RunResult r = RunCovert({"--frames", "5000"}, late);
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back().Int("FrameCounter"), 1201);
    EXPECT_EQ(r.trace.back().Int("RunningFlag"), 0);
}

}  // namespace
