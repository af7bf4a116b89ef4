// messages.cpp -- UpdateMessageReading: the opening prompt, the speech picture with its
// clip and caption, and the closing prompt. Called by the gameplay scene instead of a
// play frame while GameplaySubState is 2.
#include "game/game.h"
#include "game/world.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/state.h"
#include "services/text.h"

namespace {

constexpr uint8_t kPromptImage = 7;
constexpr uint8_t kAnimatedImage = 14;  // alternates with 15
constexpr uint8_t kClosingSpeech = 7;
constexpr int kPictureEntries = 42;      // six messages for each of the seven levels
constexpr uint16_t kMinimumFrames = 10;  // a phase stays while c <= this
constexpr uint16_t kPromptTimeout = 120;
constexpr uint16_t kSpeechTimeout = 800;

void DrawPrompt(const char* text)
{
    DrawImage(kPromptImage);
    DrawText(10, 100, 15, text);
}

bool PromptHolds(uint16_t c)
{
    return c <= kMinimumFrames || (c <= kPromptTimeout && gInput.AnyButton == 0);
}

uint8_t SpeechPicture(uint16_t c)
{
    const int32_t index = gScene.LevelNumber * 6 + gWorld.MessageIndex;
    uint8_t picture = kAnimatedImage;
    // Points past the last table entry (a seventh point on level 6) show picture 14.
    if (index >= 0 && index < kPictureEntries) {
        picture = MessageImageTable[index];
        if (c > 30 && MessageAltImageTable[index] != 0)
            picture = MessageAltImageTable[index];
    }
    if (picture == kAnimatedImage && (gLoop.FrameCounter / 3) % 2 == 1)
        picture = kAnimatedImage + 1;
    return picture;
}

}  // namespace

void UpdateMessageReading()
{
    const uint16_t c = gSurvivors.MessageCounter;
    switch (gSurvivors.MessagePhase) {
    case 0:
        DrawPrompt("read message    ");
        if (!PromptHolds(c)) {
            gSurvivors.MessageCounter = 0;
            gSurvivors.MessagePhase = 1;
            PlaySpeech(static_cast<uint8_t>(gWorld.MessageIndex + 10 * gScene.LevelNumber + 20));
        }
        break;
    case 1:
        DrawImage(SpeechPicture(c));
        if (c > kMinimumFrames &&
            (gLoop.ChannelBusy == 0 || gInput.AnyButton != 0 || c > kSpeechTimeout)) {
            gSurvivors.MessageCounter = 0;
            gSurvivors.MessagePhase = 2;
            PlaySpeech(kClosingSpeech);
        }
        break;
    case 2:
        DrawPrompt("end of message  ");
        if (!PromptHolds(c)) {
            ++gWorld.MessageIndex;
            gWorld.GameplaySubState = kGameplayPlay;
            StartMusic(gSurvivors.ResumeMusic);
        }
        break;
    default: break;
    }
    ++gSurvivors.MessageCounter;  // 16 bits, wraps
}
