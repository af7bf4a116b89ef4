// physics.cpp -- one pass of movement, collision, countdowns and animation over every actor.
// Called once per play frame by the gameplay scene; runs each live enemy's behaviour step
// and resolves finished strikes.
#include <cstdint>

#include "game/game.h"
#include "game/world.h"
#include "services/audio.h"
#include "services/state.h"

namespace {

constexpr int32_t kOne = 65536;            // one unit in 16.16
constexpr int32_t kPush = 100000;          // separation push per overlapping neighbour
constexpr int32_t kGravity = 30000;        // rows per frame per frame, 16.16
constexpr int32_t kStepThreshold = 10000;  // slower than this, a blocked actor just stops
constexpr int32_t kMovingVelY = 80000;
constexpr int32_t kCorpseHitPoints = -30;

constexpr uint8_t kEffectStepA = 0;
constexpr uint8_t kEffectStepB = 1;

// Offsets into an actor's 16-frame set.
constexpr int32_t kMovingOffset = 4;
constexpr int32_t kHurtOffset = 12;
constexpr int32_t kStrikeEndOffset = 11;

void Separate(int i)
{
    Entity& e = gWorld.EntityTable[i];
    for (int j = 0; j < kEntities; ++j) {
        const Entity& o = gWorld.EntityTable[j];
        if (j == i || o.active == 0 || o.hitPoints < 1)
            continue;
        // Lopsided in height: a neighbour up to 15 rows above pushes, one below by 3 does not.
        if (o.x - 16 < e.x && e.x < o.x + 16 && o.y - 3 < e.y && e.y < o.y + 16)
            e.velX += (e.x > o.x) ? kPush : -kPush;
    }
}

void MoveHorizontally(int i)
{
    Entity& e = gWorld.EntityTable[i];
    if (BodyIsFree(e.fixedX + e.velX, e.fixedY, i)) {
        e.fixedX += e.velX;
        return;
    }
    if (Abs32(e.velX) <= kStepThreshold)
        return;
    const int32_t s = Sign32(e.velX);
    // Climb: one canvas pixel toward the obstacle and one row up, whatever the speed.
    if (BodyIsFree(e.fixedX + s * kOne, e.fixedY - kOne, i)) {
        e.fixedX += s * kOne;
        e.fixedY -= kOne;
    } else {
        e.velX /= 2;
    }
}

void MoveVertically(int i)
{
    Entity& e = gWorld.EntityTable[i];
    if (BodyIsFree(e.fixedX, e.fixedY + e.velY, i))
        e.fixedY += e.velY;
    else
        e.velY = -e.velY / 8;  // bounce off floor or ceiling, shrunk
}

bool IsBossLevel()
{
    return gScene.LevelNumber < sizeof BossEndsLevel && BossEndsLevel[gScene.LevelNumber] == 1;
}

// Frames are bytes (sprites 192-447), except for the epilogue's citizens, types 16 and
// 17, whose frames run on to 256-287 (sprites 448-479) so they get figures of their own
// instead of wrapping onto the agent's.
int32_t FrameMask(const Entity& e)
{
    return e.type >= 16 ? 511 : 255;
}

// Picks the frame offset and runs the hurt, strike and dying countdowns. Walking or
// standing follows the velocities as damping left them (`dampedVelX`, `dampedVelY`),
// before an enemy's behaviour step adds its acceleration for the next pass.
int32_t AdvanceCountdowns(int i, int32_t dampedVelX, int32_t dampedVelY)
{
    Entity& e = gWorld.EntityTable[i];
    const int32_t base = e.spriteBase & FrameMask(e);
    if (e.hitPoints <= 0) {
        if (e.hitPoints > kCorpseHitPoints)
            --e.hitPoints;
        else if ((e.type & 1) != 0 && IsBossLevel())
            gWorld.LevelCompleteFlag = 1;  // raised again every frame the corpse lies there
        return base + kHurtOffset - e.hitPoints / 8;
    }
    if (e.hurtTimer > 0) {
        --e.hurtTimer;
        return base + kHurtOffset;
    }
    if (e.attackTimer > 0) {
        const int32_t frame = base + kStrikeEndOffset - e.attackTimer / 4;
        --e.attackTimer;
        if (e.attackTimer == 0)
            ResolveStrike(i);
        return frame;
    }
    const int32_t phase = static_cast<int32_t>((gLoop.FrameCounter / 4) % 4);
    const bool moving = Abs32(dampedVelX) > kStepThreshold || Abs32(dampedVelY) > kMovingVelY;
    if (!moving)
        return base + phase;
    if (i == 0 && gSurvivors.JumpCount == 0) {
        const uint32_t beat = gLoop.FrameCounter % 16;
        if (beat == 4)
            PlayEffect(kEffectStepA);
        else if (beat == 12)
            PlayEffect(kEffectStepB);
    }
    return base + kMovingOffset + phase;
}

}  // namespace

void UpdatePhysics()
{
    for (int i = 0; i < kEntities; ++i) {
        Entity& e = gWorld.EntityTable[i];
        if (e.active == 0)
            continue;

        if (e.hitPoints >= 1)
            Separate(i);
        // Gravity only while the row under the body is free.
        if (BodyIsFree(e.fixedX, e.fixedY + kOne, i))
            e.velY += kGravity;
        MoveHorizontally(i);
        MoveVertically(i);
        e.velY = static_cast<int32_t>(static_cast<int64_t>(e.velY) * 5 / 6);
        e.velX /= 2;
        const int32_t dampedVelX = e.velX, dampedVelY = e.velY;

        if (i != 0 && e.hitPoints > 0 && e.hurtTimer == 0 && e.attackTimer == 0)
            UpdateEnemyBehaviour(i);

        const int32_t frame = AdvanceCountdowns(i, dampedVelX, dampedVelY);
        e.frame = frame & FrameMask(e);
        e.x = e.fixedX / kOne;
        e.y = e.fixedY / kOne + 1;
    }
}
