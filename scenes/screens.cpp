// screens.cpp -- the small front-end handlers: title slide, briefing pages, options
// notice, Load Game screen, credits scroll and level-complete screen. Each runs once a
// frame from UpdateScene, after the row's picture; t is SceneTimer (1 in the first
// frame a scene is drawn).
#include "scenes/scenes.h"

#include "game/world.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/names.h"
#include "services/state.h"
#include "services/text.h"

namespace {

constexpr uint8_t kPageEffect = 1;
constexpr int kBriefingPages = 3;
constexpr int kBriefingLines = 5;
constexpr int kCreditEntries = 40;

const char BriefingText[kBriefingPages][kBriefingLines][17] = {
    {"You are  best   ", "secret agent    ", "in whole world  ", "You are named   ",
     "STORMVALEHAWKE  "},
    {"Your mission    ", "is to stop      ", "unlicensed      ", "spreading of    ",
     "media and soft  "},
    {"With your lead  ", "censorship      ", "you will make   ", "world the       ",
     "better place    "},
};
const char BriefingHint[17] = "next page       ";

// Role line, then name line.
const char CreditsText[kCreditEntries][2][17] = {
    {" producer       ", "       Dorvane  "}, {" game engine    ", "       Dorvane  "},
    {" art            ", "       Dorvane  "}, {" sound effects  ", "       Dorvane  "},
    {" music          ", "       Dorvane  "}, {"character design", "       Dorvane  "},
    {"military advisor", "       Dorvane  "}, {" theme song     ", " :) ...Dorvane  "},
    {" tester         ", "       Dorvane  "}, {" betatester     ", "       Dorvane  "},
    {" gammatester    ", "       Dorvane  "}, {" deltatester    ", "       Dorvane  "},
    {" dishwasher     ", "       Dorvane  "}, {" coordinator    ", "       Dorvane  "},
    {" camera guy     ", "       Dorvane  "}, {" QA manager     ", "       Dorvane  "},
    {" advisor        ", "       Dorvane  "}, {" gp2x gamer     ", "       Dorvane  "},
    {" compo winner   ", "       Dorvane  "}, {"president of usa", "       Dorvane  "},
    {" medic          ", "       Dorvane  "}, {" farmer         ", "       Dorvane  "},
    {" archer         ", "       Dorvane  "}, {" goblin hunter  ", "       Dorvane  "},
    {" warlock        ", "       Dorvane  "}, {" stone golem    ", "       Dorvane  "},
    {" manticore      ", "       Dorvane  "}, {" bugbear        ", "       Dorvane  "},
    {" ant queen      ", "       Dorvane  "}, {" cyberdemon     ", "       Dorvane  "},
    {" unicorn        ", "       Dorvane  "}, {" orc shaman     ", "       Dorvane  "},
    {" ghost          ", "       Dorvane  "}, {" sentinel       ", "       Dorvane  "},
    {" tank driver    ", "       Dorvane  "}, {" austronaut     ", "       Dorvane  "},
    {" general        ", "       Dorvane  "}, {" unsigned char  ", "       Dorvane  "},
    {"                ", "                "}, {" no pirates were", " harmed. Mostly."},
};

const char LoadGameText[17] = "SD CARD ERROR   ";
// Drawn at x 40: a 16th character would start at canvas column 310, on the picture's
// bezel and cut by the canvas edge, so both lines end in a blank.
const char OptionsNotice[2][17] = {"No options here ", "Agents obey.    "};

}  // namespace

void UpdateTitleSlide()
{
    const uint32_t t = gScene.SceneTimer;
    if (t <= 40)
        return;
    if (t <= 79)  // picture 9 slides down 3 rows a frame, from -117 to -3
        DrawImageAt(9, 0, static_cast<int16_t>(3 * static_cast<int>(t) - 240), 0);
    else
        DrawImageAt(9, 0, 0, 0);
}

void UpdateBriefing()
{
    const uint32_t t = gScene.SceneTimer;
    if (t <= 39) {  // the slide-in, 8 columns a frame from the right edge; input ignored
        gScene.BriefingPage = 0;
        DrawImage(2);
        DrawImageAt(4, static_cast<int16_t>(320 - 8 * static_cast<int>(t)), 0, 16);
        return;
    }

    DrawImage(4);
    if (gScene.BriefingPage < kBriefingPages) {
        for (int i = 0; i < kBriefingLines; ++i)
            DrawText(26, static_cast<int16_t>(10 + 16 * i), 15,
                     BriefingText[gScene.BriefingPage][i]);
    }
    if (gInput.AnyButton == 1) {
        PlayEffect(kPageEffect);
        ++gScene.BriefingPage;
        if (gScene.BriefingPage == kBriefingPages)
            gScene.TransitionCountdown = 1;  // the row's next scene, in this same frame
    }
    if (gScene.BriefingPage <= 1)  // no hint on the last page
        DrawText(130, 102, (gLoop.FrameCounter & 1) ? 12 : 4, BriefingHint);
}

void UpdateOptionsNotice()
{
    if ((gLoop.FrameCounter / 3) & 1) {  // on for 3 frames, off for 3
        DrawText(40, 60, 14, OptionsNotice[0]);
        DrawText(40, 80, 14, OptionsNotice[1]);
    }
}

void UpdateLoadGameScreen()
{
    DrawText(40, 80, 15, LoadGameText);
}

void UpdateCredits()
{
    // Entries 50 rows apart scroll up one row a frame; only those near the screen draw.
    const long long t = gScene.SceneTimer;
    for (int i = 0; i < kCreditEntries; ++i) {
        const long long r = 50LL * i - t;
        if (r < -169 || r > 79)
            continue;
        DrawText(0, static_cast<int16_t>(r + 120), 14, CreditsText[i][0]);
        DrawText(0, static_cast<int16_t>(r + 136), 11, CreditsText[i][1]);
    }
}

void UpdateLevelComplete()
{
    const bool moveOn =
        (gInput.AnyButton == 1 && gScene.SceneTimer > 64) || gScene.LevelNumber == 6;

    gWorld.LevelCompleteFlag = 0;
    gSurvivors.LoadedLevel = kNoLevel;  // the next gameplay scene reads its level afresh
    gScene.CaptionCountdown = 0;        // a running caption disappears

    if (moveOn) {
        gScene.TransitionCountdown = 1;
        // The picture before the next level; after the training level, the menu.
        gScene.NextScene = gScene.LevelNumber != 0
                               ? static_cast<uint8_t>(kSceneBeforeLevel2 + gScene.LevelNumber - 1)
                               : static_cast<uint8_t>(kSceneMainMenu);
        ++gScene.LevelNumber;
        return;  // the scene changes in this frame; nothing is drawn
    }
    DrawImage(8);
}
