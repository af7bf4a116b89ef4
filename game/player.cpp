// player.cpp -- the agent's control step: camera target, stance, strike, shots, walking,
// crawling and jumps. Called by the gameplay scene while the agent lives; it only changes
// velocities and fields, the next physics pass does the moving.
#include <cstdint>

#include "game/game.h"
#include "game/world.h"
#include "services/audio.h"
#include "services/random.h"
#include "services/state.h"

namespace {

constexpr int32_t kOne = 65536;
constexpr int32_t kWalkAccel = 160000;    // canvas pixels per frame per frame, 16.16
constexpr int32_t kJumpImpulse = 600000;  // rows per frame, 16.16
constexpr int32_t kStandingHeight = 14;
constexpr int32_t kCrawlingHeight = 8;
constexpr int32_t kStrikeFrames = 16;

constexpr int8_t kDirUp = 0;
constexpr int8_t kDirRight = 2;
constexpr int8_t kDirDown = 4;
constexpr int8_t kDirLeft = 6;

constexpr uint8_t kStanceUnarmed = 0;
constexpr uint8_t kStanceCrawling = 1;
constexpr uint8_t kStanceSingle = 2;
constexpr uint8_t kStanceRapid = 3;

constexpr uint8_t kEffectLanding = 0;
constexpr uint8_t kEffectJump = 2;
constexpr uint8_t kEffectStrike = 6;

constexpr uint8_t kShotFlashImage = 6;
constexpr uint8_t kShotFlashFrames = 5;
constexpr uint8_t kJumpFlashImage = 13;
constexpr uint8_t kJumpFlashFrames = 9;

void Fire(Entity& agent, uint16_t counter)
{
    switch (gWorld.PlayerStance) {
    case kStanceUnarmed:
        if (counter == 1) {
            agent.attackTimer = kStrikeFrames;
            PlayEffect(kEffectStrike);
        }
        break;
    case kStanceSingle:
        if (counter == 1) {
            SpawnBullet(0);
            --gWorld.AmmoA;  // spent even when no bullet slot was free
            const uint8_t chance = RandomBits(3);
            if (chance == 0)
                StartFlash(kShotFlashImage, kShotFlashFrames);
        }
        break;
    case kStanceRapid:
        // Held or pressed: five shots a second while the button stays down.
        if (gLoop.FrameCounter % 5 == 0) {
            SpawnBullet(0);
            --gWorld.AmmoB;
        }
        break;
    default: break;  // crawling: neither strike nor shot
    }
}

}  // namespace

void UpdatePlayerControl()
{
    Entity& agent = gWorld.EntityTable[0];

    // More of the view lies ahead of the agent.
    gWorld.CameraTarget = agent.x - 80 * agent.facing - 120;

    if (gWorld.PlayerStance != kStanceCrawling) {
        gWorld.PlayerStance = gWorld.AmmoB > 0   ? kStanceRapid
                              : gWorld.AmmoA > 0 ? kStanceSingle
                                                 : kStanceUnarmed;
        agent.spriteBase = gWorld.PlayerStance * 16;
    }

    if (agent.attackTimer != 0)
        return;  // a strike under way locks out every other input

    const uint16_t fire = gInput.ButtonCounters[kSlotX];
    if (fire != 0) {
        Fire(agent, fire);
        return;
    }

    const int8_t direction = static_cast<int8_t>(gInput.DirectionCode);
    if (direction == kDirRight) {
        agent.facing = 0;
        agent.velX += kWalkAccel;
    } else if (direction == kDirLeft) {
        agent.facing = 1;
        agent.velX -= kWalkAccel;
    }

    if (direction == kDirUp && gWorld.PlayerStance == kStanceCrawling) {
        // The crawling body raised by six rows covers the rows a standing body adds.
        if (BodyIsFree(agent.fixedX, agent.fixedY - 6 * kOne, 0)) {
            agent.spriteBase = 0;
            agent.bodyHeight = kStandingHeight;
            gWorld.PlayerStance = kStanceUnarmed;
        }
    }

    if (direction == kDirDown && gWorld.PlayerStance != kStanceCrawling) {
        gWorld.PlayerStance = kStanceCrawling;
        agent.spriteBase = 16;
        agent.bodyHeight = kCrawlingHeight;
    }

    if (BodyIsFree(agent.fixedX, agent.fixedY + kOne, 0)) {
        if (gSurvivors.JumpCount == 0)
            gSurvivors.JumpCount = 2;  // walked off an edge: no jump left until landing
    } else {
        if (gSurvivors.JumpCount != 0)
            PlayEffect(kEffectLanding);
        gSurvivors.JumpCount = 0;
    }

    if (gWorld.PlayerStance == kStanceCrawling)
        return;

    if (gInput.ButtonCounters[kSlotA] == 1 && gSurvivors.JumpCount <= 1) {
        PlayEffect(kEffectJump);
        ++gSurvivors.JumpCount;
        const uint8_t chance = RandomBits(3);
        if (chance == 0)
            StartFlash(kJumpFlashImage, kJumpFlashFrames);
        agent.velX *= 2;
        agent.velY -= kJumpImpulse;
    }
}
