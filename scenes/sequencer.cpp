// sequencer.cpp -- the scene table, UpdateScene and EnterScene. Every screen of the game
// is one row; other code asks for a change through NextScene and TransitionCountdown.
#include "scenes/scenes.h"

#include "game/game.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/names.h"
#include "services/state.h"

namespace {

constexpr uint8_t kNoPicture = 128;   // image bytes 128-255
constexpr uint32_t kPressDelay = 64;  // frames a T = 0 scene ignores presses
constexpr uint32_t kUnitFrames = 5;   // one timeout unit

void RunHandler(uint8_t kind)
{
    switch (kind) {
    case kSceneKindTitleSlide: UpdateTitleSlide(); break;
    case kSceneKindMainMenu: UpdateMainMenu(); break;
    case kSceneKindBriefing: UpdateBriefing(); break;
    case kSceneKindOptionsNotice: UpdateOptionsNotice(); break;
    case kSceneKindLoadGame: UpdateLoadGameScreen(); break;
    case kSceneKindCredits: UpdateCredits(); break;
    case kSceneKindGameplay: UpdateGameplayScene(); break;
    case kSceneKindLevelComplete: UpdateLevelComplete(); break;
    default: break;  // the picture alone
    }
}

// Whether the row's timeout T lets the scene move on by itself in this frame;
// `timer` is SceneTimer before this frame's increase.
bool AdvancesNow(uint8_t timeout, uint32_t timer)
{
    const bool freshPress = gInput.AnyButton == 1;
    if (timeout == 0)
        return timer > kPressDelay && freshPress;
    if (timeout <= 99)
        return timer > kUnitFrames * timeout;
    if (timeout <= 199)
        return freshPress || timer > kUnitFrames * (timeout - 100u);
    return false;  // a handler or another subsystem decides
}

}  // namespace

//                         next timeout kind music image
const SceneEntry SceneTable[24] = {
    {1, 105, 0, 128, 10},   //  0 first splash picture (program start)
    {2, 130, 0, 128, 1},    //  1 second splash picture; the idle menu comes back here
    {3, 20, 0, 0, 0},       //  2 third splash picture; music 0 starts
    {4, 50, 1, 0, 11},      //  3 title slide
    {8, 180, 0, 0, 9},      //  4 title picture, then the menu
    {6, 10, 0, 4, 24},      //  5 after the agent's death: first picture
    {7, 180, 0, 4, 23},     //  6 after the agent's death: second picture
    {16, 0, 0, 128, 24},    //  7 after the agent's death: replay on a press
    {2, 255, 2, 1, 2},      //  8 main menu
    {16, 105, 0, 128, 11},  //  9 New Game: picture before level 1
    {8, 0, 5, 128, 128},    // 10 Load Game screen
    {4, 255, 3, 2, 128},    // 11 briefing pages
    {16, 104, 0, 9, 7},     // 12 Tutorial: picture before the training level
    {8, 0, 4, 5, 3},        // 13 options notice
    {15, 0, 6, 3, 12},      // 14 credits scroll
    {128, 0, 0, 7, 10},     // 15 closing picture; leaving it ends the program
    {5, 255, 10, 9, 128},   // 16 gameplay
    {16, 0, 0, 8, 17},      // 17 picture before level 2
    {16, 0, 0, 8, 18},      // 18 picture before level 3
    {16, 0, 0, 8, 19},      // 19 picture before level 4
    {16, 0, 0, 8, 20},      // 20 picture before level 5
    {16, 0, 0, 8, 21},      // 21 picture before level 6
    {14, 0, 0, 8, 22},      // 22 ending picture, then the credits
    {0, 255, 11, 6, 128},   // 23 level-complete screen (its handler picks the next scene)
};

void UpdateScene()
{
    ClearFrame();
    const SceneEntry& row = SceneTable[gScene.CurrentScene];
    if (row.image < kNoPicture)
        DrawImage(row.image);
    RunHandler(row.kind);

    if (AdvancesNow(row.timeout, gScene.SceneTimer))
        gScene.TransitionCountdown = 1;  // overrides whatever was pending

    if (gScene.TransitionCountdown != 0) {
        --gScene.TransitionCountdown;
        if (gScene.TransitionCountdown == 0)
            EnterScene(gScene.NextScene);
    }

    // Also in the entry frame, so a new scene's first drawn frame sees 1.
    ++gScene.SceneTimer;
}

void EnterScene(uint8_t id)
{
    if (id == kSceneEnd) {
        gLoop.RunningFlag = 0;  // the current frame is still finished and presented
        return;
    }
    if (id >= sizeof SceneTable / sizeof SceneTable[0])
        return;  // not a scene: stay where we are rather than read past the table
    const SceneEntry& row = SceneTable[id];
    gScene.CurrentScene = id;
    gScene.NextScene = row.next;
    gScene.SceneTimer = 0;
    if (row.music != gSound.CurrentMusic)
        StartMusic(row.music);  // a shared track goes on undisturbed
}
