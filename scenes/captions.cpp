// captions.cpp -- the caption table and UpdateCaption: a three-line caption drifting up
// over every scene while a message's speech plays. The texts are kept equal to
// content/text/captions.txt (a unit test compares them line by line).
#include "scenes/scenes.h"

#include "services/text.h"

// Captions 1-20, three blank-padded lines of 16 each; caption a, line k at 48(a-1)+16k.
const char CaptionTable[20 * 48 + 1] =
    "you can perform "  // 1
    "jumps and djumps"
    "by button       "
    "crawl mode use  "  // 2
    "press buttons   "
    "down or and up  "
    "feed prisoners  "  // 3
    "by shooting them"
    "with shoot gun  "
    "some walls could"  // 4
    "be destroyed by "
    "gunfire bullets "
    "try sneak past  "  // 5
    "these prisoners "
    "with guns armed "
    "training in well"  // 6
    "good luck on    "
    "your missions   "
    "HQ here. Pirates"  // 7
    "copy tapes down "
    "at the docks.   "
    "Heavy guard near"  // 8
    "too tough to win"
    "just slip past. "
    "The city sleeps,"  // 9
    "pirates do not. "
    "Keep moving.    "
    "Photo: the boss "  // 10
    "ship at pier 9. "
    "Get on board.   "
    "Agent, next stop"  // 11
    "the copy factory"
    "beyond this yard"
    "Inside man here."  // 12
    "Workers fight   "
    "with bare fists."
    "The foreman runs"  // 13
    "the presses. Cut"
    "him off for good"
    "The trail leads "  // 14
    "into old mines  "
    "under the hills."
    "Crawl the low   "  // 15
    "tunnels, mind   "
    "your head.      "
    "Weak rock walls "  // 16
    "fall to gunfire."
    "Blast them open."
    "The mine boss is"  // 17
    "fast but frail. "
    "Dodge and strike"
    "Our team fell   "  // 18
    "here. Move fast."
    "                "
    "Their tower. The"  // 19
    "chief waits.    "
    "                "
    "Save your ammo. "  // 20
    "                "
    "                ";

namespace {

constexpr uint8_t kCaptionColour = 15;

// Speech clips with a caption: a run of consecutive clip ids per level's messages.
struct CaptionRun {
    uint16_t firstId;
    uint16_t count;
    uint16_t firstCaption;
};

const CaptionRun kCaptionRuns[] = {
    {20, 6, 1},   // training level, messages 0-5
    {30, 4, 7},   // level 1
    {40, 3, 11},  // level 2
    {50, 4, 14},  // level 3
    {60, 1, 18},  // level 4
    {70, 2, 19},  // level 5
};

}  // namespace

// The caption of a speech clip, or nullptr when the clip has none.
const char* CaptionFor(uint16_t id)
{
    for (const CaptionRun& run : kCaptionRuns) {
        if (id >= run.firstId && id < run.firstId + run.count)
            return &CaptionTable[48 * (run.firstCaption + (id - run.firstId) - 1)];
    }
    return nullptr;
}

void UpdateCaption()
{
    if (gScene.CaptionCountdown == 0)
        return;  // nothing running; the countdown must not wrap
    if (const char* caption = CaptionFor(gScene.CaptionId)) {
        // Starts at row 58 and rises one row every 12 frames, to row 16.
        const int top = gScene.CaptionCountdown / 12 + 16;
        for (int k = 0; k < 3; ++k)
            DrawText(5, static_cast<int16_t>(top + 16 * k), kCaptionColour, caption + 16 * k);
    }
    --gScene.CaptionCountdown;  // captionless ids still count down
}
