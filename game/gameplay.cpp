// gameplay.cpp -- the gameplay scene: one frame of play, the flash picture, and the
// parallax view of the level. UpdateGameplayScene is the handler of kSceneKindGameplay.
#include "game/game.h"
#include "game/world.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/names.h"
#include "services/state.h"

namespace {

constexpr int32_t kCameraMax = 3680;      // level width less the view, canvas pixels
constexpr int32_t kLevelEndX = 3960;      // the agent past this wins a level
constexpr int32_t kDeathPlayedOut = -28;  // dying countdown below this: replay
constexpr uint8_t kSpecialMusic = 7;
constexpr uint8_t kMessageMusic = 5;
constexpr uint8_t kMessageOpeningSpeech = 6;
constexpr uint16_t kHitPointIcon = 24;
constexpr uint16_t kAmmoAIcon = 25;
constexpr uint16_t kAmmoBIcon = 26;

void MoveCamera()
{
    // One seventh of the remaining distance, truncated: it stops up to 6 short.
    gWorld.CameraX += (gWorld.CameraTarget - gWorld.CameraX) / 7;
    if (gWorld.CameraX < 0)
        gWorld.CameraX = 0;
    if (gWorld.CameraX > kCameraMax)
        gWorld.CameraX = kCameraMax;
}

void DrawActors()
{
    for (int i = 0; i < kEntities; ++i) {
        const Entity& actor = gWorld.EntityTable[i];
        if (!actor.active)
            continue;
        const int32_t s = actor.x - gWorld.CameraX;
        if (!ActorOnScreen(s))
            continue;
        if ((actor.type & 1) && gSound.CurrentMusic != kSpecialMusic)
            StartMusic(kSpecialMusic);
        const uint16_t sprite = static_cast<uint16_t>(actor.frame + kActorSpriteBase);
        const int16_t x = static_cast<int16_t>(s - 16);
        const int16_t y = static_cast<int16_t>(actor.y - 16);
        if (actor.facing)
            DrawSpriteMirrored(sprite, x, y);
        else
            DrawSprite(sprite, x, y);
    }
}

void DrawHud()
{
    const int32_t hitPoints = gWorld.EntityTable[0].hitPoints;
    for (int32_t i = 0; i < hitPoints; ++i)
        DrawSprite(kHitPointIcon, static_cast<int16_t>(28 * i), -2);
    // No limit: icons past the left edge are clipped by the blitter.
    for (int i = 0; i < gWorld.AmmoB; ++i)
        DrawSprite(kAmmoBIcon, static_cast<int16_t>(290 - 6 * i), 10);
    for (int i = 0; i < gWorld.AmmoA && i <= 19; ++i)
        DrawSprite(kAmmoAIcon, static_cast<int16_t>(290 - 8 * i), -2);
}

void StartMessage()
{
    gSurvivors.ResumeMusic = gSound.CurrentMusic;
    gWorld.GameplaySubState = kGameplayMessage;
    StartMusic(kMessageMusic);
    PlaySpeech(kMessageOpeningSpeech);
    gSurvivors.MessageCounter = 0;
    gSurvivors.MessagePhase = 0;
}

void RunPlayFrame()
{
    if (gScene.LevelNumber != gSurvivors.LoadedLevel) {
        LoadLevel();
        // A level that could not be loaded has already asked for the menu; nothing of
        // it may run (entry 0 holds no agent).
        if (gSurvivors.LoadedLevel != gScene.LevelNumber)
            return;
    }

    MoveCamera();
    DrawLevelView();
    UpdatePhysics();
    UpdatePickups();
    UpdateBullets();
    DrawActors();

    Entity& agent = gWorld.EntityTable[0];
    if (agent.hitPoints > 0) {
        UpdatePlayerControl();
    } else if (agent.hitPoints < kDeathPlayedOut) {
        gSurvivors.LoadedLevel = kNoLevel;  // read the level again when play resumes
        gScene.NextScene = kSceneDeath;
        gScene.TransitionCountdown = 1;
        gWorld.LevelCompleteFlag = 0;
    }

    if (gScene.LevelNumber <= 5)
        DrawHud();

    if (gWorld.LevelCompleteFlag) {
        gScene.NextScene = kSceneLevelComplete;
        gScene.TransitionCountdown = 1;
        gWorld.LevelCompleteFlag = 0;
    }
    if (agent.x > kLevelEndX && gScene.LevelNumber < 7 && BossEndsLevel[gScene.LevelNumber] == 0)
        gWorld.LevelCompleteFlag = 1;

    if (gWorld.MessageTriggerCount != 0 && gWorld.MessageIndex >= 0 &&
        gWorld.MessageIndex < gWorld.MessageTriggerCount && gWorld.MessageIndex < kMessagePoints &&
        agent.x > gWorld.MessageTriggerX[gWorld.MessageIndex])
        StartMessage();
}

void RunFlashFrame()
{
    DrawImage(gSurvivors.FlashImage);
    if (gSurvivors.FlashCountdown <= 1) {
        gSurvivors.FlashCountdown = 0;
        gWorld.GameplaySubState = kGameplayPlay;
    } else {
        --gSurvivors.FlashCountdown;
    }
}

}  // namespace

void UpdateGameplayScene()
{
    switch (gWorld.GameplaySubState) {
    case kGameplayPlay: RunPlayFrame(); break;
    case kGameplayFlash: RunFlashFrame(); break;
    case kGameplayMessage: UpdateMessageReading(); break;
    default: break;
    }
}

void DrawLevelView()
{
    // First visible column of each layer; the near layer scrolls at 8/23 and the far
    // layer at 1/46 of the level, so all three right edges meet at the last camera stop.
    int32_t m = gWorld.CameraX / 2;
    if (m < 0)
        m = 0;
    if (m > kCameraMax / 2)
        m = kCameraMax / 2;
    const int32_t n = m * 1000 / 2875;
    const int32_t f = m / 46;

    const uint8_t* codes = gMap.TileCodeMap + m;
    const uint8_t* foreground = gMap.ForegroundLayer + m;
    const uint8_t* nearRow = gMap.NearLayer + n;
    const uint8_t* farRow = gMap.FarLayer + f;
    uint8_t* line = gCanvas.FrameBuffer;
    for (int j = 0; j < kMapHeight; ++j) {
        // Unrolled: on the handheld the loop's own count and branch cost as much as a cell.
#pragma GCC unroll 8
        for (int k = 0; k < 160; ++k) {
            // The far layer shows through the near layer's colour 10, the foreground
            // covers both where the code is above 10. Every layer is read for every cell
            // and the choices have no branches (level art changes layer every few cells):
            // vectorised on the desktop, conditional moves on the handheld.
            const uint8_t nearColour = nearRow[k], farColour = farRow[k], front = foreground[k];
            uint8_t colour = nearColour == 10 ? farColour : nearColour;
            colour = codes[k] > 10 ? front : colour;
            line[2 * k] = colour;
            line[2 * k + 1] = colour;
        }
        codes += kMapWidth;
        foreground += kMapWidth;
        nearRow += kNearWidth;
        farRow += kFarWidth;
        line += 2 * kCanvasWidth;  // even canvas lines only
    }
}

void StartFlash(uint8_t image, uint8_t frames)
{
    gSurvivors.FlashImage = image;
    gSurvivors.FlashCountdown = frames;
    gWorld.GameplaySubState = kGameplayFlash;
}
