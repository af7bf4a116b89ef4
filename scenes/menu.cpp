// menu.cpp -- the main menu (scene kind 2): six circling icons, the selected item's
// label, left/right selection, A or B to choose, and the idle fallback to the attract
// sequence.
#include "scenes/scenes.h"

#include "services/audio.h"
#include "services/canvas.h"
#include "services/random.h"
#include "services/names.h"
#include "services/state.h"
#include "services/text.h"

namespace {

constexpr int kItems = 6;
constexpr uint8_t kDirectionRight = 2;
constexpr uint8_t kDirectionLeft = 6;
constexpr uint8_t kChoiceDelay = 25;   // the chosen scene is entered 24 frames later
constexpr uint16_t kIdleFrames = 900;  // 36 s without a choice or a new direction
constexpr uint16_t kPedestalSprite = 7;
constexpr uint16_t kSparkleSprite = 6;
constexpr int kLift = 20;  // rows the selected icon floats up
constexpr uint8_t kMoveEffect = 1;

struct Offset {
    int16_t x;  // canvas columns
    int16_t y;  // logical rows
};

const char MenuLabels[kItems][17] = {
    "New Game        ", "Load Game       ", "Briefing        ",
    "Tutorial        ", "Options         ", "Quit Game       ",
};

const Offset MenuIconPositions[kItems] = {
    {40, 84}, {80, 84}, {120, 82}, {160, 82}, {200, 84}, {240, 84},
};

// One turn of the small loop each icon circles, a step every second frame.
const Offset MenuWobble[8] = {
    {0, -1}, {2, -1}, {3, 0}, {2, 1}, {0, 1}, {-2, 1}, {-3, 0}, {-2, -1},
};

void DrawIcons()
{
    for (int i = 0; i < kItems; ++i) {
        const uint32_t k = (static_cast<uint32_t>(i) + gLoop.FrameCounter / 2) % 8;
        const int x = MenuIconPositions[i].x + MenuWobble[k].x;
        const int y = MenuIconPositions[i].y + MenuWobble[k].y;
        if (i == gScene.MenuSelection && gScene.TransitionCountdown == 0) {
            DrawSprite(kPedestalSprite, static_cast<int16_t>(x), static_cast<int16_t>(y));
            if (RandomBits(3) == 0) {
                DrawSprite(kSparkleSprite, static_cast<int16_t>(x - 32),
                           static_cast<int16_t>(y - kLift));
                DrawSprite(kSparkleSprite, static_cast<int16_t>(x + 32),
                           static_cast<int16_t>(y - kLift));
            }
            DrawSprite(static_cast<uint16_t>(i), static_cast<int16_t>(x),
                       static_cast<int16_t>(y - kLift));
        } else {
            DrawSprite(static_cast<uint16_t>(i), static_cast<int16_t>(x), static_cast<int16_t>(y));
        }
    }
}

}  // namespace

void UpdateMainMenu()
{
    if (gScene.MenuSelection >= kItems)
        gScene.MenuSelection = 0;  // keeps the label lookup inside its table

    if (gScene.TransitionCountdown == 0) {
        const char* label = MenuLabels[gScene.MenuSelection];
        DrawText(10, 3, 15, label);
        DrawText(15, 20, 0, label);
        DrawText(150, 26, 10, label);
    }
    DrawIcons();

    // A pending change (a choice under way, START, the fallback) freezes the input.
    if (gScene.TransitionCountdown != 0)
        return;

    if (gInput.ButtonCounters[kSlotA] == 1 || gInput.ButtonCounters[kSlotB] == 1) {
        gScene.TransitionCountdown = kChoiceDelay;
        gScene.MenuIdleCounter = 0;
        gScene.LevelNumber =
            gScene.MenuSelection == 0 ? 1 : 0;  // New Game plays level 1; Tutorial is 0
        gScene.NextScene = static_cast<uint8_t>(gScene.MenuSelection + kSceneFirstMenuItem);
        PlaySpeech(gScene.MenuSelection);  // clips 0-5 start no caption
        gScene.MenuSelection = 0;
    }

    if (gInput.DirectionEdge == 1) {
        gScene.MenuIdleCounter = 0;
        if (gInput.DirectionCode == kDirectionRight) {
            PlayEffect(kMoveEffect);
            gScene.MenuSelection = static_cast<uint8_t>((gScene.MenuSelection + 1) % kItems);
        } else if (gInput.DirectionCode == kDirectionLeft) {
            PlayEffect(kMoveEffect);
            gScene.MenuSelection =
                static_cast<uint8_t>((gScene.MenuSelection + kItems - 1) % kItems);
        }
    }

    ++gScene.MenuIdleCounter;
    if (gScene.MenuIdleCounter == kIdleFrames) {
        gScene.TransitionCountdown = 1;
        gScene.MenuIdleCounter = 0;
        gScene.NextScene = kSceneSecondSplash;
    }
}
